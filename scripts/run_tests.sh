#!/bin/sh
# Builds the project and runs every test. Usage: scripts/run_tests.sh
set -eu
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVORN_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
