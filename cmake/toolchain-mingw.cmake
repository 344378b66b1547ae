# What the cross builds of the Windows programs share, included by
# cmake/toolchain-mingw-i686.cmake and cmake/toolchain-mingw-x86_64.cmake
# once they have named the toolchain's prefix (TALVORN_MINGW_PREFIX) and the
# processor. The POSIX thread model; the programs are linked statically, so
# they need nothing beyond the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${TALVORN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVORN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVORN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TALVORN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Release programs are stripped; RelWithDebInfo keeps the symbols for a
# debugger.
string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")
