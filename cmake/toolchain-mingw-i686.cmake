# Cross build of the programs as 32-bit x86 Windows console programs with
# the mingw-w64 i686 toolchain (cmake/toolchain-mingw.cmake has the rest).
# Usage: cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TALVORN_MINGW_PREFIX i686-w64-mingw32)

# Any x86 with SSE2, which the model's vector steps use. 32-bit Windows code
# may be entered with a stack aligned to 4 bytes only, so functions realign it
# where their 16-byte aligned locals need it.
set(CMAKE_C_FLAGS_INIT "-msse2 -mstackrealign")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mstackrealign")

# Large-address-aware: up to 4 GiB of address space under 64-bit Windows
# (3 GiB on 32-bit Windows booted for it) instead of 2, for inputs of
# hundreds of megabytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--large-address-aware")

include(${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw.cmake)
