#!/bin/sh
# The whole test suite built with the address and undefined-behaviour
# sanitizers in build-asan. The first report ends the process that made it
# (no recovery), so the test that ran it fails.
#
# Usage: scripts/ci_sanitize.sh
set -eu
cd "$(dirname "$0")/.."
scripts/install_deps.sh
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALVORN_WERROR=ON \
  -DTALVORN_SANITIZE=address,undefined
cmake --build build-asan

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Tells the program-level tests that the programs reserve the sanitizers'
# shadow memory, so an address-space limit stops them before main.
export TALVORN_SANITIZED=1
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
