#!/bin/sh
# Runs program-level test files (tests/cli/test_*.py) against the 32-bit
# Windows programs under wine, the cross-platform comparison with the
# programs built for this machine included. Installs what is missing and
# brings both builds up to date first. Each run gets a fresh wine prefix in a
# temporary folder with one wine server kept alive for all its tests, started
# and booted before the first test (without that, every program start pays
# for a server of its own, and a server without a booted prefix hangs).
# Each file's verdict is printed as it ends. Interrupted (SIGINT, SIGTERM),
# it stops every test it started, then the wine server, then removes the
# prefix.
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
# Each test file runs under `timeout`, which puts itself and everything the
# test starts in a process group of its own, out of reach of the terminal's
# Ctrl-C: stopped by hand, group by group, before the wine server and the
# prefix go (a test left running would start a new server for a deleted
# prefix and hang).
runners=""
signal_groups() {
  for group in "$scratch"/*.group; do
    [ -e "$group" ] || continue
    kill -"$1" -- "-$(cat "$group")" 2>/dev/null || kill -"$1" "$(cat "$group")" 2>/dev/null || true
  done
}
groups_alive() {
  for group in "$scratch"/*.group; do
    [ -e "$group" ] && kill -0 -- "-$(cat "$group")" 2>/dev/null && return 0
  done
  return 1
}
stop_tests() {
  for runner in $runners; do kill -TERM "$runner" 2>/dev/null || true; done
  signal_groups TERM
  waited=0
  while groups_alive && [ "$waited" -lt 50 ]; do sleep 0.2; waited=$((waited + 1)); done
  signal_groups KILL
}
trap cleanup EXIT
trap 'trap - INT TERM; echo "windows: interrupted; stopping the tests" >&2; stop_tests; exit 130' INT TERM
mkdir "$WINEPREFIX"
wineserver -p
wineboot -i >/dev/null 2>&1

export TALVORN_RUNNER=wine TALVORN_EXE_SUFFIX=.exe
export TALVORN_BIN_DIR="$PWD/build-win" TALVORN_NATIVE_BIN_DIR="$PWD/build-win-native"

if [ $# -eq 0 ]; then
  for test_file in tests/cli/test_*.py; do set -- "$@" "$(basename "$test_file" .py)"; done
fi

# Runs one test file with a generous limit and prints its verdict when it
# ends: the count and the skipped tests, or the whole log of a failure, in
# one write so that verdicts of files ending together do not mix.
run_test_file() {
  name=$1
  (cd tests/cli && exec timeout 900 python3 -m unittest -v "$name") >"$scratch/$name.log" 2>&1 &
  echo $! >"$scratch/$name.group"
  if wait $!; then
    verdict="windows: $name: $(grep '^Ran ' "$scratch/$name.log"), $(tail -n 1 "$scratch/$name.log")"
    skipped=$(grep ' \.\.\. skipped' "$scratch/$name.log" || true)
    [ -z "$skipped" ] || verdict="$verdict
$skipped"
  else
    verdict="$(cat "$scratch/$name.log")
windows: $name: FAILED"
    : >"$scratch/$name.failed"
  fi
  printf '%s\n' "$verdict"
}

# The test files run side by side.
for name in "$@"; do
  run_test_file "$(basename "$name" .py)" &
  runners="$runners $!"
done
for runner in $runners; do wait "$runner" || true; done
failed=""
for name in "$@"; do
  name=$(basename "$name" .py)
  [ -e "$scratch/$name.failed" ] && failed="$failed $name"
done

echo "windows tests: $(( $(date +%s) - started )) s"
if [ -n "$failed" ]; then
  echo "windows: failed:$failed" >&2
  exit 1
fi
