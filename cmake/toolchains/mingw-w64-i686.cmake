# 32-bit Windows (i686) with Debian's mingw-w64:
#   cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-i686.cmake
# (or the preset "windows-i686").
#
# Arithmetic in SSE2 registers, never on the x87 unit: x87 keeps intermediates in
# 80 bits and would round differently from the 64-bit builds, whose samples these
# must equal bit for bit. Everything built for this target (also libpng and
# GoogleTest) gets the flags, so they are the target's baseline, not options.
set(QUENBY_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
