# The C libraries of the Windows builds, each built static with the build's own
# mingw-w64 toolchain from Debian's source package (scripts/fetch-debian-source.sh:
# the newest version the archive still serves), as imported targets:
#   PNG::PNG           libpng (source package libpng1.6), for the plug-ins'
#                      images and the renderer's plot, against zlib from
#                      libz-mingw-w64-dev (its static libz.a, never the DLL)
#   Quenby::ebur128    libebur128, the renderer's loudness and true peak
# Nothing comes from anywhere else. Each is an ExternalProject in <build>/<name>:
# fetched, configured and built once; later builds of the tree find it done and
# leave it alone.
include(ExternalProject)

find_library(QUENBY_MINGW_ZLIB NAMES libz.a REQUIRED
    DOC "zlib for mingw-w64, static (Debian package libz-mingw-w64-dev)")
find_path(QUENBY_MINGW_ZLIB_INCLUDE_DIR zlib.h REQUIRED)

# A toolchain file given relative to the source tree still has to be found from
# each library's own build folder.
get_filename_component(QUENBY_MINGW_TOOLCHAIN "${CMAKE_TOOLCHAIN_FILE}" ABSOLUTE
    BASE_DIR ${PROJECT_SOURCE_DIR})

# quenby_add_debian_library(<imported target> NAME <folder> PACKAGE <source package>
#                           LIBRARY <file in lib/> [LINK <libraries...>]
#                           [CMAKE_ARGS <arguments...>])
#
# Builds the source package's own CMake project in Release with the build's
# toolchain, installs it into <build>/<folder>/install and imports the static
# library as <imported target>, with the installed headers and LINK as what
# users of it link too.
function(quenby_add_debian_library target)
    cmake_parse_arguments(ARG "" "NAME;PACKAGE;LIBRARY" "LINK;CMAKE_ARGS" ${ARGN})
    set(prefix ${CMAKE_BINARY_DIR}/${ARG_NAME})
    set(installDir ${prefix}/install)
    set(library ${installDir}/lib/${ARG_LIBRARY})
    ExternalProject_Add(quenby_${ARG_NAME}
        PREFIX ${prefix}
        SOURCE_DIR ${prefix}/source
        INSTALL_DIR ${installDir}
        DOWNLOAD_COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh ${ARG_PACKAGE}
            <SOURCE_DIR>
        UPDATE_COMMAND ""
        CMAKE_ARGS
            -DCMAKE_TOOLCHAIN_FILE=${QUENBY_MINGW_TOOLCHAIN}
            -DCMAKE_BUILD_TYPE=Release
            -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
            -DCMAKE_INSTALL_LIBDIR=lib
            ${ARG_CMAKE_ARGS}
        BUILD_BYPRODUCTS ${library}
        LOG_DOWNLOAD ON
        LOG_CONFIGURE ON
        LOG_BUILD ON
        LOG_INSTALL ON
        LOG_OUTPUT_ON_FAILURE ON)
    # The include folder must exist when the build system is generated.
    file(MAKE_DIRECTORY ${installDir}/include)
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES
        IMPORTED_LOCATION ${library}
        INTERFACE_INCLUDE_DIRECTORIES ${installDir}/include
        INTERFACE_LINK_LIBRARIES "${ARG_LINK}")
    add_dependencies(${target} quenby_${ARG_NAME})
endfunction()

quenby_add_debian_library(PNG::PNG NAME libpng PACKAGE libpng1.6 LIBRARY libpng16.a
    LINK ${QUENBY_MINGW_ZLIB}
    CMAKE_ARGS
        -DPNG_SHARED=OFF
        -DPNG_STATIC=ON
        -DPNG_EXECUTABLES=OFF
        -DPNG_TESTS=OFF
        -DZLIB_LIBRARY=${QUENBY_MINGW_ZLIB}
        -DZLIB_INCLUDE_DIR=${QUENBY_MINGW_ZLIB_INCLUDE_DIR})

# One C file; its own copy of queue.h stands in for the <sys/queue.h> that
# Windows lacks.
quenby_add_debian_library(Quenby::ebur128 NAME libebur128 PACKAGE libebur128
    LIBRARY libebur128.a
    CMAKE_ARGS
        -DBUILD_SHARED_LIBS=OFF
        -DENABLE_TESTS=OFF)
