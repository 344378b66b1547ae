#!/bin/sh
# Builds everything with clang, warnings as errors, and runs the unit tests:
# the code must stay warning-clean with both compilers. This build also takes
# the model's scalar steps, which the other builds (all with SSE2) never run.
set -eu
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || scripts/install_deps.sh fuzz
CXX=clang++ cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVORN_WERROR=ON -DTALVORN_SCALAR_MODEL=ON
cmake --build build-clang
ctest --test-dir build-clang --output-on-failure -j "$(nproc)" -E '^cli\.'
