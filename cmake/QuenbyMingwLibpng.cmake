# libpng for the Windows builds, as the imported target PNG::PNG.
#
# Built static with the build's own mingw-w64 toolchain from Debian's source
# package libpng1.6 (scripts/fetch-debian-source.sh: the newest version the
# archive still serves, Debian's patches applied), against zlib from
# libz-mingw-w64-dev (its static libz.a, never the DLL). Nothing comes from
# anywhere else. An ExternalProject in <build>/libpng: fetched, configured and
# built once; later builds of the tree find it done and leave it alone.
include(ExternalProject)

find_library(QUENBY_MINGW_ZLIB NAMES libz.a REQUIRED
    DOC "zlib for mingw-w64, static (Debian package libz-mingw-w64-dev)")
find_path(QUENBY_MINGW_ZLIB_INCLUDE_DIR zlib.h REQUIRED)

set(prefix ${CMAKE_BINARY_DIR}/libpng)
set(installDir ${prefix}/install)
set(library ${installDir}/lib/libpng16.a)
# A toolchain file given relative to the source tree still has to be found from
# libpng's own build folder.
get_filename_component(toolchain "${CMAKE_TOOLCHAIN_FILE}" ABSOLUTE BASE_DIR ${PROJECT_SOURCE_DIR})

ExternalProject_Add(quenby_libpng
    PREFIX ${prefix}
    SOURCE_DIR ${prefix}/source
    INSTALL_DIR ${installDir}
    DOWNLOAD_COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-debian-source.sh libpng1.6 <SOURCE_DIR>
    UPDATE_COMMAND ""
    CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${toolchain}
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
        -DPNG_SHARED=OFF
        -DPNG_STATIC=ON
        -DPNG_EXECUTABLES=OFF
        -DPNG_TESTS=OFF
        -DZLIB_LIBRARY=${QUENBY_MINGW_ZLIB}
        -DZLIB_INCLUDE_DIR=${QUENBY_MINGW_ZLIB_INCLUDE_DIR}
    BUILD_BYPRODUCTS ${library}
    LOG_DOWNLOAD ON
    LOG_CONFIGURE ON
    LOG_BUILD ON
    LOG_INSTALL ON
    LOG_OUTPUT_ON_FAILURE ON)

# The include folder must exist when the build system is generated.
file(MAKE_DIRECTORY ${installDir}/include)
add_library(PNG::PNG STATIC IMPORTED GLOBAL)
set_target_properties(PNG::PNG PROPERTIES
    IMPORTED_LOCATION ${library}
    INTERFACE_INCLUDE_DIRECTORIES ${installDir}/include
    INTERFACE_LINK_LIBRARIES ${QUENBY_MINGW_ZLIB})
add_dependencies(PNG::PNG quenby_libpng)
