#!/bin/sh
# Cross-builds the programs as static Windows console programs with the
# mingw-w64 toolchains: the 32-bit ones in build-win/ (i686) and the 64-bit
# ones in build-win64/ (x86-64), talvorn_<coder>.exe each.
# Usage: scripts/build_windows.sh   (after scripts/install_deps.sh windows)
set -eu
cd "$(dirname "$0")/.."
for build in build-win:i686 build-win64:x86_64; do
  folder=${build%%:*}
  cmake -S . -B "$folder" -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="cmake/toolchain-mingw-${build#*:}.cmake" \
    -DTALVORN_WERROR=ON -DTALVORN_TESTS=OFF -DTALVORN_PERF=OFF -DTALVORN_BENCH=OFF >/dev/null
  cmake --build "$folder"
done
