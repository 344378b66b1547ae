#!/bin/sh
# Checks that talvorn_bench times the very loops the programs run: for every
# coder, its loops in talvorn_bench must be those of talvorn_<coder>
# instruction for instruction (addresses aside): encode_file and
# decode_file, which hold the loops of the 128-bit steps (the scalar ones
# in a build without vectors), and the loops of the 256-bit steps (the
# decoder's twice, with and without the bit-manipulation instructions)
# where the build has them. Inlining depends on what else a translation
# unit holds, so a change that puts more beside a coder's loops in the bench
# can make its figures another program's.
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

# The tag of the loops every processor of the build runs (model_narrow,
# MODEL/model_vector.h): the 128-bit one, or the scalar one in a build
# without vectors.
narrow=12model_lanes8
if nm "$build/talvorn_bench" | grep -q '12model_scalarEvRT_'; then narrow=12model_scalar; fi

status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
while read -r coder; do
    # The mangled names of the loops with coder: the length of each name
    # before it, so that clrf does not also match clrf_m.
    for symbol in "_Z11encode_fileI${#coder}${coder}${narrow}EvRT_" \
                  "_Z11decode_fileI${#coder}${coder}${narrow}EvRT_" \
                  "_Z21model_encode_run_avx2I${#coder}${coder}EvRT_" \
                  "_Z21model_decode_run_avx2I${#coder}${coder}EvRT_" \
                  "_Z25model_decode_run_avx2_bmiI${#coder}${coder}EvRT_"; do
        loop=$(echo "$symbol" | c++filt)
        instructions "$build/talvorn_$coder" "$symbol" >"$work/program"
        instructions "$build/talvorn_bench" "$symbol" >"$work/bench"
        case $symbol in
            *_avx2*) [ -s "$work/program" ] || [ -s "$work/bench" ] || continue ;;  # built without them
        esac
        if [ ! -s "$work/program" ] || [ ! -s "$work/bench" ]; then
            echo "$loop: not found in talvorn_$coder or talvorn_bench" >&2
            status=1
        elif ! cmp -s "$work/program" "$work/bench"; then
            echo "$loop: talvorn_bench's instructions differ from talvorn_$coder's" >&2
            diff "$work/program" "$work/bench" | head -20 >&2
            status=1
        else
            echo "$loop: $(wc -l <"$work/bench") instructions, the same in both"
        fi
    done
done <"$build/talvorn_coders.txt"
exit $status
