#!/bin/sh
# Builds the programs and tests with the model's 256-bit steps
# (TALVORN_AVX2_MODEL) and runs every test, where this processor runs AVX2;
# elsewhere says so and stops, since such a build cannot run here.
set -eu
cd "$(dirname "$0")/.."
if ! grep -qw avx2 /proc/cpuinfo 2>/dev/null; then
    echo "ci_avx2: this processor has no AVX2; the AVX2 build is not tested here"
    exit 0
fi
cmake -S . -B build-avx2 -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVORN_AVX2_MODEL=ON -DTALVORN_WERROR=ON
cmake --build build-avx2
ctest --test-dir build-avx2 --output-on-failure -j "$(nproc)"
