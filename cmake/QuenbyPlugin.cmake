# quenby_add_plugin(<target> BLOCK_LENGTH <frames> EFFECT_NAME <text> UNIQUE_ID <4 chars>
#                   SOURCES <effect sources...> [LIBS <targets...>] [NO_INSTALL])
#
# Makes one VST 2.4 plug-in: a loadable module <build>/plugins/<target>.so
# (no "lib" prefix) built from the effect sources plus the entry point host/vstplugmain.cpp.
# The three build-time constants reach the effect sources as the definitions
#   QUENBY_BLOCK_LENGTH  (integer, frames)
#   QUENBY_EFFECT_NAME   (string literal)
#   QUENBY_UNIQUE_ID     (string literal of four characters)
# Only VSTPluginMain and main are exported (hidden visibility plus a linker
# version script). Outside sanitizer builds the C++ runtime is linked
# statically, because hosts load plug-ins built with other compilers, and
# -z defs rejects any symbol left undefined. Sanitizer builds keep the shared
# runtime and allow the sanitizer symbols that the host program provides.
# NO_INSTALL leaves the plug-in out of 'cmake --install' (test fixtures).

set(QUENBY_VST_DIR "$ENV{HOME}/.vst" CACHE PATH "Folder into which 'cmake --install' puts the plug-ins")

set(QUENBY_PLUGIN_EXPORTS_MAP ${CMAKE_BINARY_DIR}/quenby-plugin-exports.map)
file(CONFIGURE OUTPUT ${QUENBY_PLUGIN_EXPORTS_MAP} CONTENT [[
{
    global:
        VSTPluginMain;
        main;
    local:
        *;
};
]])

function(quenby_add_plugin target)
    cmake_parse_arguments(ARG "NO_INSTALL" "BLOCK_LENGTH;EFFECT_NAME;UNIQUE_ID" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_BLOCK_LENGTH MATCHES "^[1-9][0-9]*$")
        message(FATAL_ERROR "quenby_add_plugin(${target}): BLOCK_LENGTH must be a positive integer")
    endif()
    if(NOT ARG_EFFECT_NAME)
        message(FATAL_ERROR "quenby_add_plugin(${target}): EFFECT_NAME is required")
    endif()
    string(LENGTH "${ARG_UNIQUE_ID}" idLength)
    if(NOT idLength EQUAL 4)
        message(FATAL_ERROR "quenby_add_plugin(${target}): UNIQUE_ID must have four characters")
    endif()
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "quenby_add_plugin(${target}): SOURCES is required")
    endif()

    add_library(${target} MODULE ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/host/vstplugmain.cpp)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME ${target}
        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/plugins
        CXX_VISIBILITY_PRESET hidden
        C_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${QUENBY_PLUGIN_EXPORTS_MAP})
    # The constants also stay on the target, for tests that check what a host sees.
    set_target_properties(${target} PROPERTIES
        QUENBY_BLOCK_LENGTH ${ARG_BLOCK_LENGTH}
        QUENBY_EFFECT_NAME "${ARG_EFFECT_NAME}"
        QUENBY_UNIQUE_ID ${ARG_UNIQUE_ID})
    target_compile_definitions(${target} PRIVATE
        QUENBY_BLOCK_LENGTH=${ARG_BLOCK_LENGTH}
        "QUENBY_EFFECT_NAME=\"${ARG_EFFECT_NAME}\""
        "QUENBY_UNIQUE_ID=\"${ARG_UNIQUE_ID}\"")
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} quenby_host quenby_platform quenby_options)
    target_link_options(${target} PRIVATE "LINKER:--version-script=${QUENBY_PLUGIN_EXPORTS_MAP}")
    if(NOT QUENBY_SANITIZE)
        target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc "LINKER:-z,defs")
    endif()

    if(NOT ARG_NO_INSTALL)
        install(TARGETS ${target} LIBRARY DESTINATION ${QUENBY_VST_DIR})
    endif()
endfunction()
