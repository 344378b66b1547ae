#!/bin/sh
# Installs what is missing and builds the programs in ./build.
set -eu
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
