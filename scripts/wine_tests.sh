#!/bin/sh
# Runs program-level test files (tests/cli/test_*.py) against the 32-bit
# and the 64-bit Windows programs (build-win/, build-win64/) under wine, the
# cross-platform comparison with the programs built for this machine
# included. Installs what is missing and brings the builds up to date first.
# Each run gets a fresh wine prefix (64-bit, which runs both) in a temporary
# folder with one wine server kept alive for all its tests, started and booted
# before the first test (without that, every program start pays for a server
# of its own, and a server without a booted prefix hangs).
# Each file's verdict is printed as it ends. Interrupted (SIGINT, SIGTERM),
# it stops every test it started, then the wine server, then removes the
# prefix.
# Usage: scripts/wine_tests.sh [TEST_NAME...]   e.g. test_cli test_file_names
#        (default: every tests/cli/test_*.py; each against both builds, side by side)
set -eu
cd "$(dirname "$0")/.."
root=$PWD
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

export TALVORN_EXE_SUFFIX=.exe
export TALVORN_NATIVE_BIN_DIR="$PWD/build-win-native"

if [ $# -eq 0 ]; then
  for test_file in tests/cli/test_*.py; do set -- "$@" "$(basename "$test_file" .py)"; done
fi

# The wine loader of a build's programs. The command `wine` takes the 32-bit
# loader wherever it is installed, which starts a 64-bit program as a process
# of its own: a signal sent to the process the test started would not reach
# the program, and the program would see argv[0] as it was typed rather than
# as its Windows path. The 64-bit programs therefore run under the 64-bit
# loader itself.
runner() {
  case "$1" in
    build-win64) echo /usr/lib/wine/wine64 ;;
    *) echo wine ;;
  esac
}

# Runs one test file against the programs of one build folder with a
# generous limit and prints its verdict when it ends: the count and the
# skipped tests, or the whole log of a failure, in one write so that
# verdicts of files ending together do not mix.
run_test_file() {
  build=$1 name=$2
  run="$build.$name"
  (cd tests/cli && TALVORN_BIN_DIR="$root/$build" TALVORN_RUNNER=$(runner "$build") \
    exec timeout 900 python3 -m unittest -v "$name") >"$scratch/$run.log" 2>&1 &
  echo $! >"$scratch/$run.group"
  if wait $!; then
    verdict="windows: $run: $(grep '^Ran ' "$scratch/$run.log"), $(tail -n 1 "$scratch/$run.log")"
    skipped=$(grep ' \.\.\. skipped' "$scratch/$run.log" || true)
    [ -z "$skipped" ] || verdict="$verdict
$skipped"
  else
    verdict="$(cat "$scratch/$run.log")
windows: $run: FAILED"
    : >"$scratch/$run.failed"
  fi
  printf '%s\n' "$verdict"
}

# Every test file against each build, all side by side.
builds="build-win build-win64"
for build in $builds; do
  for name in "$@"; do
    run_test_file "$build" "$(basename "$name" .py)" &
    runners="$runners $!"
  done
done
for runner in $runners; do wait "$runner" || true; done
failed=""
for build in $builds; do
  for name in "$@"; do
    run="$build.$(basename "$name" .py)"
    [ -e "$scratch/$run.failed" ] && failed="$failed $run"
  done
done

echo "windows tests: $(( $(date +%s) - started )) s"
if [ -n "$failed" ]; then
  echo "windows: failed:$failed" >&2
  exit 1
fi
