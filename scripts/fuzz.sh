#!/bin/sh
# Builds the libFuzzer targets (clang, address and undefined-behaviour
# sanitizers) in build-fuzz and runs each for a fixed time, starting from the
# committed seed corpus; new inputs go to build-fuzz/fuzz-corpus, never into
# the repository. Fails on the first finding and keeps its input in
# build-fuzz/fuzz-artifacts. The targets run at the same time, so the wall
# time is about SECONDS.
#
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 150)
# Reproduce a finding: build-fuzz/fuzz/talvorn_fuzz_<target> FILE
set -eu
cd "$(dirname "$0")/.."
seconds="${1:-150}"

scripts/install_deps.sh fuzz
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALVORN_WERROR=ON -DTALVORN_FUZZ=ON -DTALVORN_SANITIZE=address,undefined
# The build's list of targets (TALVORN_FUZZ_TARGETS in fuzz/CMakeLists.txt).
targets=$(cat build-fuzz/fuzz/talvorn_fuzz_targets.txt)
cmake --build build-fuzz --target $(for target in $targets; do printf 'talvorn_fuzz_%s ' "$target"; done)

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
artifacts=build-fuzz/fuzz-artifacts
mkdir -p "$artifacts"
# The targets run side by side, one process each.
pids=""
for target in $targets; do
  work="build-fuzz/fuzz-corpus/$target"
  mkdir -p "$work"
  echo "fuzz: $target for ${seconds}s"
  # -timeout: one input running longer than this is a hang, also a finding.
  "build-fuzz/fuzz/talvorn_fuzz_$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    "$work" fuzz/corpus > "build-fuzz/fuzz-$target.log" 2>&1 &
  pids="$pids $target:$!"
done
failed=""
for job in $pids; do
  target=${job%%:*}
  log="build-fuzz/fuzz-$target.log"
  if wait "${job#*:}"; then
    echo "fuzz: $target: $(grep -E '^Done' "$log")"
  else
    tail -n 60 "$log"
    failed="$failed $target"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz: findings in:$failed; the inputs are in $artifacts" >&2
  exit 1
fi
echo "fuzz: no findings"
