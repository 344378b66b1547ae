# Cross build of the deliverables as 32-bit x86 Windows console programs with
# the mingw-w64 i686 toolchain (POSIX thread model). The programs are linked
# statically, so they need nothing beyond the system's own DLLs.
# Usage: cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(TALVORN_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${TALVORN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVORN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVORN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TALVORN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
