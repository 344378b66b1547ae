# Cross build of the programs as 64-bit x86-64 Windows console programs with
# the mingw-w64 x86-64 toolchain (cmake/toolchain-mingw.cmake has the rest),
# beside the 32-bit ones: every x86-64 processor has SSE2, and the linker
# makes such a program large-address-aware by default.
# Usage: cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(TALVORN_MINGW_PREFIX x86_64-w64-mingw32)

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
