#!/bin/sh
# The default build takes the model's 256-bit steps where the processor runs
# AVX2, so on such a machine its tests cover them and not the 128-bit ones.
# This builds the programs and tests with the 128-bit steps alone
# (TALVORN_SSE2_MODEL) and runs every test, so that both widths are tested
# here.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-sse2 -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVORN_SSE2_MODEL=ON -DTALVORN_WERROR=ON
cmake --build build-sse2
ctest --test-dir build-sse2 --output-on-failure -j "$(nproc)"
