#!/bin/sh
# Runs program-level test files (tests/cli/test_*.py) against the 32-bit
# Windows programs under wine, the cross-platform comparison with the
# programs built for this machine included. Installs what is missing and
# brings both builds up to date first. Each run gets a fresh wine prefix in a
# temporary folder with one wine server kept alive for all its tests, started
# and booted before the first test (without that, every program start pays
# for a server of its own, and a server without a booted prefix hangs).
# Usage: scripts/wine_tests.sh [TEST_NAME...]   e.g. test_cli test_file_names
#        (default: every tests/cli/test_*.py, side by side)
set -eu
cd "$(dirname "$0")/.."
started=$(date +%s)

scripts/install_deps.sh windows
scripts/build_windows.sh
cmake -S . -B build-win-native -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTALVORN_WERROR=ON -DTALVORN_TESTS=OFF -DTALVORN_PERF=OFF -DTALVORN_BENCH=OFF >/dev/null
cmake --build build-win-native >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvorn-wine-XXXXXX")
# A UTF-8 locale, so that wine hands non-ASCII file names to the programs
# as the characters they are.
export LC_ALL=C.UTF-8
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
mkdir "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1

export TALVORN_RUNNER=wine TALVORN_EXE_SUFFIX=.exe
export TALVORN_BIN_DIR="$PWD/build-win" TALVORN_NATIVE_BIN_DIR="$PWD/build-win-native"

if [ $# -eq 0 ]; then
  for test_file in tests/cli/test_*.py; do set -- "$@" "$(basename "$test_file" .py)"; done
fi

# The test files run side by side, each with a generous limit.
jobs=""
for name in "$@"; do
  name=$(basename "$name" .py)
  (cd tests/cli && timeout 900 python3 -m unittest -v "$name") >"$scratch/$name.log" 2>&1 &
  jobs="$jobs $name:$!"
done
failed=""
for job in $jobs; do
  name=${job%%:*}
  if wait "${job#*:}"; then
    echo "windows: $name: $(grep '^Ran ' "$scratch/$name.log"), $(tail -n 1 "$scratch/$name.log")"
    grep ' \.\.\. skipped' "$scratch/$name.log" || true
  else
    cat "$scratch/$name.log"
    failed="$failed $name"
  fi
done

echo "windows tests: $(( $(date +%s) - started )) s"
if [ -n "$failed" ]; then
  echo "windows: failed:$failed" >&2
  exit 1
fi
