#!/bin/sh
# Builds the programs, then compresses and decompresses a sample with each
# one, with timing, and shows the sizes. Usage: scripts/demo.sh [FILE]
# Without FILE the sample is this project's own source text and one of its
# programs, joined into one file.
set -eu
cd "$(dirname "$0")/.."
scripts/build.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -gt 0 ]; then
  cp "$1" "$work/sample"
else
  cat README.md MODEL/*.h CODER/*.h driver/*.cpp build/talvorn_pindor > "$work/sample"
fi
size=$(wc -c < "$work/sample")
echo "sample: $size bytes"
for coder in $(cat build/talvorn_coders.txt); do
  prog="$PWD/build/talvorn_$coder"
  (cd "$work" && "$prog" e /t sample sample.ari >enc.log && "$prog" d /t sample.ari sample.unp >dec.log)
  cmp -s "$work/sample" "$work/sample.unp" || { echo "talvorn_$coder: round trip FAILED"; exit 1; }
  packed=$(wc -c < "$work/sample.ari")
  enc=$(tail -c 200 "$work/enc.log" | sed -n 's/.*Time=\([0-9.]*\) seconds.*/\1/p')
  dec=$(tail -c 200 "$work/dec.log" | sed -n 's/.*Time=\([0-9.]*\) seconds.*/\1/p')
  printf '%-18s %10d bytes  %6.2f%%  encode %s s  decode %s s  round trip ok\n' \
    "talvorn_$coder" "$packed" "$(awk "BEGIN { print $packed * 100 / ($size ? $size : 1) }")" "$enc" "$dec"
done
