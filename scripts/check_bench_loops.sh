#!/bin/sh
# Checks that talvorn_bench times the very loops the programs run: for every
# coder, its encode_file and decode_file in talvorn_bench must be those of
# talvorn_<coder> instruction for instruction (addresses aside). Inlining
# depends on what else a translation unit holds, so a change that puts more
# beside a coder's loops in the bench can make its figures another program's.
#
# Usage: scripts/check_bench_loops.sh BUILD_DIR
set -eu
build=${1:?usage: scripts/check_bench_loops.sh BUILD_DIR}

# The instructions of one function, with addresses, targets and comments cut.
instructions() {
    objdump -d --no-show-raw-insn "$1" |
        awk -v sym="<$2>:" 'index($0, sym) { inside = 1; next } inside && /^$/ { exit } inside' |
        sed 's/^ *[0-9a-f]*:[[:space:]]*//; s/ *[0-9a-f]\{1,\} <[^>]*>/ TARGET/g; s/0x[0-9a-f]*(%rip)/RIP/g; s/#.*//'
}

status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
while read -r coder; do
    for loop in encode_file decode_file; do
        # The mangled name of loop<coder>(coder&): the length of each name
        # before it, so that clrf does not also match clrf_m.
        symbol="_Z${#loop}${loop}I${#coder}${coder}EvRT_"
        instructions "$build/talvorn_$coder" "$symbol" >"$work/program"
        instructions "$build/talvorn_bench" "$symbol" >"$work/bench"
        if [ ! -s "$work/program" ] || [ ! -s "$work/bench" ]; then
            echo "$loop<$coder>: not found in talvorn_$coder or talvorn_bench" >&2
            status=1
        elif ! cmp -s "$work/program" "$work/bench"; then
            echo "$loop<$coder>: talvorn_bench's instructions differ from talvorn_$coder's" >&2
            diff "$work/program" "$work/bench" | head -20 >&2
            status=1
        else
            echo "$loop<$coder>: $(wc -l <"$work/bench") instructions, the same in both"
        fi
    done
done <"$build/talvorn_coders.txt"
exit $status
