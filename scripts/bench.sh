#!/bin/sh
# Installs what is missing, builds, and runs talvorn_bench: with no arguments
# on its built-in synthetic inputs, otherwise on the files and folders given.
# Usage: scripts/bench.sh [talvorn_bench options] [PATH...]
set -eu
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target talvorn_bench
exec build/talvorn_bench "$@"
