# quenby_add_plugin(<target> BLOCK_LENGTH <frames> EFFECT_NAME <text> UNIQUE_ID <4 chars>
#                   SOURCES <effect sources...> [LIBS <targets...>] [NO_INSTALL])
#
# Makes one VST 2.4 plug-in: a loadable module <build>/plugins/<target>.so, or
# <target>.dll when building for Windows (no "lib" prefix), built from the effect
# sources plus the entry point host/vstplugmain.cpp and the platform's load hook.
# The three build-time constants reach the effect sources as the definitions
#   QUENBY_BLOCK_LENGTH  (integer, frames)
#   QUENBY_EFFECT_NAME   (string literal)
#   QUENBY_UNIQUE_ID     (string literal of four characters)
# and the version of the project() call as QUENBY_VERSION_MAJOR, _MINOR, _PATCH.
# Only VSTPluginMain and main are exported (hidden visibility plus a linker
# version script). Outside sanitizer builds the C++ runtime is linked
# statically, because hosts load plug-ins built with other compilers, and
# -z defs rejects any symbol left undefined. Sanitizer builds keep the shared
# runtime and allow the sanitizer symbols that the host program provides.
# A DLL exports what a module-definition file lists: VSTPluginMain (ordinal 1)
# and main (ordinal 2, the same function), undecorated; it is linked -static, so
# that it imports nothing but Windows' own DLLs.
# NO_INSTALL leaves the plug-in out of 'cmake --install' and the packages (test fixtures).

# Relative folders lie under CMAKE_INSTALL_PREFIX: on Linux /usr/local/lib/vst by
# default and /usr/lib/vst in the Debian package, both folders that Linux hosts
# scan; a Windows cross build collects its DLLs in VstPlugins for copying to a
# Windows machine.
if(WIN32)
    set(defaultVstDir "VstPlugins")
else()
    set(defaultVstDir "lib/vst")
endif()
set(QUENBY_VST_DIR "${defaultVstDir}" CACHE STRING
    "Folder into which 'cmake --install' puts the plug-ins (relative: under the install prefix)")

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
set(QUENBY_PLUGIN_EXPORTS_DEF ${CMAKE_BINARY_DIR}/quenby-plugin-exports.def)
file(CONFIGURE OUTPUT ${QUENBY_PLUGIN_EXPORTS_DEF} CONTENT [[
EXPORTS
    VSTPluginMain @1
    main = VSTPluginMain @2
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
        VISIBILITY_INLINES_HIDDEN ON)
    # The constants also stay on the target, for tests that check what a host sees.
    set_target_properties(${target} PROPERTIES
        QUENBY_BLOCK_LENGTH ${ARG_BLOCK_LENGTH}
        QUENBY_EFFECT_NAME "${ARG_EFFECT_NAME}"
        QUENBY_UNIQUE_ID ${ARG_UNIQUE_ID})
    target_compile_definitions(${target} PRIVATE
        QUENBY_BLOCK_LENGTH=${ARG_BLOCK_LENGTH}
        "QUENBY_EFFECT_NAME=\"${ARG_EFFECT_NAME}\""
        "QUENBY_UNIQUE_ID=\"${ARG_UNIQUE_ID}\""
        QUENBY_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
        QUENBY_VERSION_MINOR=${PROJECT_VERSION_MINOR}
        QUENBY_VERSION_PATCH=${PROJECT_VERSION_PATCH})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} quenby_host quenby_platform quenby_loadhook
        quenby_options)
    if(WIN32)
        # The .def file as a source: the linker reads it as the export list.
        target_sources(${target} PRIVATE ${QUENBY_PLUGIN_EXPORTS_DEF})
        target_link_options(${target} PRIVATE -static)
    else()
        set_target_properties(${target} PROPERTIES LINK_DEPENDS ${QUENBY_PLUGIN_EXPORTS_MAP})
        target_link_options(${target} PRIVATE "LINKER:--version-script=${QUENBY_PLUGIN_EXPORTS_MAP}")
        if(NOT QUENBY_SANITIZE)
            target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc "LINKER:-z,defs")
        endif()
    endif()

    if(NOT ARG_NO_INSTALL)
        install(TARGETS ${target} LIBRARY DESTINATION ${QUENBY_VST_DIR})
    endif()
endfunction()

# quenby_add_plugin_catalog(<target> PLUGINS <plugin targets...>)
#
# Makes an interface library <target> whose include directory holds
# quenby_plugins.h: for every plug-in named, its target name, built file, effect
# name, unique id and block length as quenby_add_plugin was given them, plus the
# project's version. Tests and tools read the deliverables' constants from there,
# so each constant stands once, in the quenby_add_plugin call.
function(quenby_add_plugin_catalog target)
    cmake_parse_arguments(ARG "" "" "PLUGINS" ${ARGN})
    set(entries "")
    foreach(plugin IN LISTS ARG_PLUGINS)
        get_target_property(name ${plugin} QUENBY_EFFECT_NAME)
        get_target_property(id ${plugin} QUENBY_UNIQUE_ID)
        get_target_property(length ${plugin} QUENBY_BLOCK_LENGTH)
        string(APPEND entries
            "    {\"${plugin}\", \"$<TARGET_FILE:${plugin}>\", \"${name}\", \"${id}\", ${length}},\n")
    endforeach()
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/${target})
    file(GENERATE OUTPUT ${dir}/quenby_plugins.h CONTENT
"// Generated by CMake from the quenby_add_plugin calls; do not edit.
#pragma once

#include <cstdint>

namespace quenby_build {

struct PluginBuild {
    const char* target;     // also the file name without extension
    const char* path;       // the built plug-in
    const char* effectName;
    const char* uniqueId;   // four characters
    uint32_t blockLength;   // frames
};

inline constexpr PluginBuild kPlugins[] = {
${entries}};

inline constexpr int kVersionMajor = ${PROJECT_VERSION_MAJOR};
inline constexpr int kVersionMinor = ${PROJECT_VERSION_MINOR};
inline constexpr int kVersionPatch = ${PROJECT_VERSION_PATCH};
inline constexpr const char* kVersion = \"${PROJECT_VERSION}\";

} // namespace quenby_build
")
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${dir})
    add_dependencies(${target} ${ARG_PLUGINS})
endfunction()
