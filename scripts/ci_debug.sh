#!/bin/sh
# Builds without optimisation and with the assertions on (Debug), and runs
# every test but the program-level ones (slow unoptimised, and run by every
# other stage): the checks that only a debug build makes (the rans encoders
# that share a block of intervals) are tested here, and code that needs an
# optimiser to compile (an intrinsic's immediate folded from a call) fails
# here.
set -eu
cd "$(dirname "$0")/.."
cmake -S . -B build-debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVORN_WERROR=ON
cmake --build build-debug
ctest --test-dir build-debug --output-on-failure -j "$(nproc)" -E '^cli\.'
