# Compiler settings shared by every target of the project, as an interface target
# that each target links, so that nothing is set through global flag strings.
add_library(quenby_options INTERFACE)
# C and C++ only: resource scripts (Windows) go through another compiler.
target_compile_options(quenby_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Wall$<SEMICOLON>-Wextra>)
if(QUENBY_WERROR)
    target_compile_options(quenby_options INTERFACE $<$<COMPILE_LANGUAGE:C,CXX>:-Werror>)
endif()

if(QUENBY_SANITIZE)
    # A sanitizer build instruments every target, so the flags go on the shared
    # interface target; test programs that dlopen a plug-in must be built alike.
    target_compile_options(quenby_options INTERFACE
        -fsanitize=${QUENBY_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(quenby_options INTERFACE -fsanitize=${QUENBY_SANITIZE})
endif()

if(WIN32)
    # Programs and plug-ins for Windows carry their own C and C++ runtime and
    # thread library, so they run on any Windows (and under Wine) without
    # mingw-w64's DLLs beside them. Release builds are linked without symbols:
    # the files tested are the files shipped (cmake/QuenbyPackage.cmake).
    target_link_options(quenby_options INTERFACE -static $<$<CONFIG:Release>:-s>)
endif()

# quenby_add_avx2_sources(<target> <sources...>)
#
# Adds the sources that hold the AVX2 builds of vector kernels to <target>,
# compiled with -mavx2 (those sources only, and never with FMA: every build of a
# kernel must give the plain loop's bits), and defines QUENBY_AVX2_KERNELS for the
# target's own sources, which then offer those builds where the processor has
# AVX2. Only for x86 processors and compilers that take GCC's flags; elsewhere,
# or with QUENBY_AVX2_KERNELS=OFF, nothing is added and the plain and SSE2 builds
# are all there is.
# Windows: GCC for Windows does not keep the 32-byte stack slots of AVX values
# aligned (the 64-bit unwinding tables do not let it realign a frame), yet would
# spill to them with aligned moves, which fault on a misaligned slot. The
# assembler (binutils 2.38 or later) turns every aligned vector move of these
# sources into the unaligned one (-muse-unaligned-vector-move), which is as fast
# on aligned data; an assembler without that option leaves AVX2 out of Windows
# builds.
option(QUENBY_AVX2_KERNELS "Build AVX2 variants of the vector kernels (x86 only)" ON)
set(QUENBY_AVX2_OPTIONS -mavx2 -mno-fma)
if(WIN32)
    include(CheckCXXCompilerFlag)
    check_cxx_compiler_flag(-Wa,-muse-unaligned-vector-move QUENBY_UNALIGNED_VECTOR_MOVES)
    list(APPEND QUENBY_AVX2_OPTIONS -Wa,-muse-unaligned-vector-move)
endif()
function(quenby_add_avx2_sources target)
    if(NOT QUENBY_AVX2_KERNELS OR (WIN32 AND NOT QUENBY_UNALIGNED_VECTOR_MOVES) OR
       NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$" OR
       NOT CMAKE_CXX_COMPILER_ID MATCHES "^(GNU|Clang)$")
        return()
    endif()
    target_sources(${target} PRIVATE ${ARGN})
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "${QUENBY_AVX2_OPTIONS}")
    target_compile_definitions(${target} PRIVATE QUENBY_AVX2_KERNELS)
endfunction()
