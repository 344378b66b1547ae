#!/bin/sh
# The Windows stage: cross-builds the programs as 32-bit Windows
# programs, builds the same programs for this machine, and runs every
# program-level test (tests/cli/test_*.py) against the .exe files under wine,
# the cross-platform comparison with the native programs included.
# Usage: scripts/ci_windows.sh
set -eu
cd "$(dirname "$0")/.."
started=$(date +%s)

scripts/install_deps.sh windows
scripts/build_windows.sh
cmake -S . -B build-win-native -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTALVORN_WERROR=ON -DTALVORN_TESTS=OFF -DTALVORN_PERF=OFF -DTALVORN_BENCH=OFF >/dev/null
cmake --build build-win-native

# One fresh wine prefix per run, with a server kept alive for all the tests so
# that each program start does not pay for starting it again.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvorn-wine-XXXXXX")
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

# The test files run side by side, each with a generous limit.
jobs=""
for test_file in tests/cli/test_*.py; do
  name=$(basename "$test_file" .py)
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

echo "windows stage: $(( $(date +%s) - started )) s"
if [ -n "$failed" ]; then
  echo "windows: failed:$failed" >&2
  exit 1
fi
