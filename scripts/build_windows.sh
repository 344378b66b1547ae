#!/bin/sh
# Cross-builds the programs as static 32-bit Windows console programs
# (build-win/talvorn_<coder>.exe) with the mingw-w64 i686 toolchain.
# Usage: scripts/build_windows.sh   (after scripts/install_deps.sh windows)
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-win -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
  -DTALVORN_WERROR=ON -DTALVORN_TESTS=OFF -DTALVORN_PERF=OFF -DTALVORN_BENCH=OFF >/dev/null
cmake --build build-win
