# Shared part of the mingw-w64 toolchain files; they set QUENBY_MINGW_TRIPLE and
# CMAKE_SYSTEM_PROCESSOR and include this file.
#
# Debian's compilers of the posix thread model (the win32 model has no std::thread).
# Libraries and headers come only from the target's root, /usr/<triple> (zlib from
# libz-mingw-w64-dev lives there); programs are the build machine's.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${QUENBY_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUENBY_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUENBY_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${QUENBY_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${QUENBY_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
