#!/bin/sh
# Compares the coding speed of two commits on the same inputs, in one run.
#
# Builds each commit (Release) in a build directory of its own, then runs
# the two talvorn_bench programs interleaved, pinned to one CPU: every
# round runs both on every input, the build that goes first alternating from
# round to round, so that drifts of the machine fall on both alike. Prints,
# per input and coder, the median over the rounds of each bench run's median
# MB/s, for both builds, and the ratio new / base, then, where both benches
# keep their runs, talvorn_bench --compare's test over the rounds (each
# round's median one sample). Optionally times the programs themselves
# (their /t cycle counts) the same way.
#
# Fails when any compressed size, or any program's output, differs between
# the two builds: a speed-up is only one when every byte stays the same
# (but for the coders given with -x, whose format the change alters).
#
# Each table ends with a summary: per coder and direction, the slowest and
# the fastest row (the lowest and the highest ratio), and the slowest row of
# all, so that a change measured on many inputs shows at once where it
# loses.
#
# Usage: scripts/compare_builds.sh [options] BASE NEW INPUT...
#   BASE, NEW   commits (anything git rev-parse takes), or "." for the
#               working tree as it stands
#   INPUT       a file, or a directory whose files (found below it, sorted)
#               are each an input; an input is named by its file name, so
#               no two may share one
#   -r ROUNDS   rounds (default 5)
#   -i RUNS     timed runs per bench run and per program (default 7)
#   -c CPU      the CPU to pin every run to (default 2)
#   -b OPTIONS  further talvorn_bench options, e.g. "-c clrf,trevanok"
#   -B OPTIONS  further CMake options for the base build, e.g.
#               "-DTALVORN_SSE2_MODEL=ON"
#   -N OPTIONS  the same for the new build (BASE and NEW may then be the
#               same commit, to compare two configurations of it)
#   -e VARS     environment variables for every run of the base build, e.g.
#               "TALVORN_MODEL_WIDTH=128"
#   -n VARS     the same for the new build (with BASE and NEW the same
#               commit and options, one build is compared with itself: e.g.
#               -e TALVORN_MODEL_WIDTH=128 -n TALVORN_MODEL_WIDTH=256 HEAD HEAD
#               measures the model's two vector widths against each other)
#   -p CODERS   also time the programs talvorn_<coder> with /t, for these
#               coders (separated by commas)
#   -x CODERS   coders whose bytes the change is meant to alter (a new
#               format): their sizes and files are not compared between
#               the builds; every round trip is still checked
#   -g          also the bench's built-in inputs, written to files (named
#               builtin-KIND) by the base build's talvorn_generate
#   -o DIR      where the builds are kept and reused (default
#               ${TMPDIR:-/tmp}/talvorn-compare); a commit's build is
#               reused, the working tree's is brought up to date
set -eu

rounds=5
runs=7
cpu=2
bench_options=""
base_cmake=""
new_cmake=""
base_env=""
new_env=""
programs=""
changed=""
builtin=0
out_dir="${TMPDIR:-/tmp}/talvorn-compare"
while getopts r:i:c:b:B:N:e:n:p:x:go: opt; do
    case $opt in
        r) rounds=$OPTARG ;;
        i) runs=$OPTARG ;;
        c) cpu=$OPTARG ;;
        b) bench_options=$OPTARG ;;
        B) base_cmake=$OPTARG ;;
        N) new_cmake=$OPTARG ;;
        e) base_env=$OPTARG ;;
        n) new_env=$OPTARG ;;
        p) programs=$(echo "$OPTARG" | tr ',' ' ') ;;
        x) changed=$(echo "$OPTARG" | tr ',' ' ') ;;
        g) builtin=1 ;;
        o) out_dir=$OPTARG ;;
        *) sed -n '/^# Usage/,/^set -eu/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
if [ $# -lt 3 ] && { [ $# -lt 2 ] || [ "$builtin" -eq 0 ]; }; then
    sed -n '/^# Usage/,/^set -eu/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
fi
base_rev=$1
new_rev=$2
shift 2

repo=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out_dir"
work=$(mktemp -d "$out_dir/run.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The inputs, one path a line, in $work/inputs: files as given, the files
# below each directory sorted, links to files among them, as the bench
# itself takes a directory.
: >"$work/inputs"
for f in "$@"; do
    if [ -d "$f" ]; then
        find "$f" -xtype f | LC_ALL=C sort >>"$work/inputs"
    elif [ -f "$f" ]; then
        echo "$f" >>"$work/inputs"
    else
        echo "not a file or directory: $f" >&2
        exit 2
    fi
done

# Builds revision $1 with further CMake options $2; prints its build
# directory. Builds with other options are kept apart.
build_rev() {
    if [ "$1" = . ]; then
        src=$repo
        dir=$out_dir/worktree
    else
        sha=$(git -C "$repo" rev-parse --verify "$1^{commit}")
        dir=$out_dir/$sha
        src=$dir/src
    fi
    # Two runs at once may build one revision into one directory: the
    # second waits here until the first has built it (the lock goes with
    # this subshell).
    mkdir -p "$dir"
    exec 9>"$dir/.lock"
    flock 9
    if [ "$1" != . ]; then
        if [ ! -d "$src" ]; then
            mkdir -p "$src.part"
            git -C "$repo" archive "$sha" | tar -x -C "$src.part"
            mv "$src.part" "$src"
        fi
    fi
    build=$dir/build
    [ -z "$2" ] || build=$dir/build-$(printf '%s' "$2" | cksum | cut -d ' ' -f 1)
    # shellcheck disable=SC2086 # the options are meant to split
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DTALVORN_TESTS=OFF -DTALVORN_PERF=OFF $2 >/dev/null
    cmake --build "$build" >/dev/null
    echo "$build"
}

echo "building $base_rev and $new_rev" >&2
base_build=$(build_rev "$base_rev" "$base_cmake")
new_build=$(build_rev "$new_rev" "$new_cmake")

if [ "$builtin" -eq 1 ]; then
    # The bench's built-in set: its kinds, sizes and seeds (bench/synthetic.cpp).
    mkdir "$work/builtin"
    seed=20241222
    for kind in text skewed random runs; do
        size=1048576
        [ "$kind" = random ] && size=524288
        "$base_build/talvorn_generate" "$kind" "$size" "$seed" "$work/builtin/builtin-$kind"
        echo "$work/builtin/builtin-$kind" >>"$work/inputs"
        seed=$((seed + 1))
    done
fi
twice=$(while read -r f; do basename "$f"; done <"$work/inputs" | sort | uniq -d)
if [ -n "$twice" ]; then
    echo "inputs share a file name: $twice" >&2
    exit 2
fi
[ -s "$work/inputs" ] || { echo "no inputs" >&2; exit 2; }

# The build directory and the environment of build $1 (base or new).
pick_build() {
    build=$base_build
    vars=$base_env
    [ "$1" = new ] && build=$new_build && vars=$new_env
    return 0
}

# One bench run of build $1 (base or new) on file $2; appends
# "build input coder size encode decode" lines to $work/bench.
bench_run() {
    pick_build "$1"
    save=""  # each round's runs, for the test across the rounds below, where the bench keeps them
    if "$build/talvorn_bench" --help | grep -q -- --save-json; then save="--save-json $work/$1.$(basename "$2").$round.json"; fi
    # shellcheck disable=SC2086 # the options and variables are meant to split
    env $vars taskset -c "$cpu" "$build/talvorn_bench" -i "$runs" -f csv $save $bench_options "$2" >"$work/csv"
    awk -F, -v b="$1" -v name="$(basename "$2")" '
        NR == 1 { for (k = 1; k <= NF; ++k) col[$k] = k; next }
        $col["input"] != "total" && ($col["kind"] == "coder" || $col["coder"] == "model") {
            print b, name, $col["coder"], ($col["size_bytes"] == "" ? "-" : $col["size_bytes"]),
                  $col["encode_mb_s_median"], $col["decode_mb_s_median"]
        }' "$work/csv" >>"$work/bench"
}

# The cycles that program run $@ reports with /t, in the environment $vars.
program_cycles() {
    # shellcheck disable=SC2086 # the variables are meant to split
    hex=$(env $vars taskset -c "$cpu" "$@" 2>&1 | sed -n 's/.*dTSC=\([0-9A-Fa-f]*\).*/\1/p')
    [ -n "$hex" ] || { echo "no /t figure from: $*" >&2; exit 1; }
    printf '%d\n' "0x$hex"
}

# Runs program talvorn_$2 of build $1 $runs times each way on file $3;
# appends "build input coder bytes direction cycles" lines to $work/programs.
program_run() {
    pick_build "$1"
    name=$(basename "$3")
    len=$(wc -c <"$3")
    packed=$work/$1.$2.$name.packed
    i=0
    while [ "$i" -lt "$runs" ]; do
        echo "$1 $name $2 $len encode $(program_cycles "$build/talvorn_$2" e /t "$3" "$packed")" >>"$work/programs"
        echo "$1 $name $2 $len decode $(program_cycles "$build/talvorn_$2" d /t "$packed" "$work/unpacked")" >>"$work/programs"
        cmp -s "$3" "$work/unpacked" || { echo "talvorn_$2 of $1 does not restore $3" >&2; exit 1; }
        i=$((i + 1))
    done
}

round=1
while [ "$round" -le "$rounds" ]; do
    echo "round $round of $rounds" >&2
    if [ $((round % 2)) -eq 1 ]; then order="base new"; else order="new base"; fi
    while read -r f <&3; do
        for b in $order; do bench_run "$b" "$f"; done
        for coder in $programs; do
            for b in $order; do program_run "$b" "$coder" "$f"; done
            case " $changed " in *" $coder "*) continue ;; esac
            cmp -s "$work/base.$coder.$(basename "$f").packed" "$work/new.$coder.$(basename "$f").packed" ||
                { echo "talvorn_$coder: the two builds write different files for $f" >&2; exit 1; }
        done
    done 3<"$work/inputs"
    round=$((round + 1))
done

# Every (input, coder) must have one size for both builds.
sizes=$(awk -v changed=" $changed " 'index(changed, " " $3 " ") == 0 { print $2, $3, $4 }' "$work/bench" | sort -u | awk '{ print $1, $2 }' | uniq -d)
if [ -n "$sizes" ]; then
    echo "compressed sizes differ between the builds for: $sizes" >&2
    exit 1
fi

# Reads lines of $1 key fields and a value; prints each key once with the
# median of its values.
median_by_key() {
    value=$(($1 + 1))
    sort -k1,"$1" -k"$value,${value}g" |
        awk -v keys="$1" '{ key = $1; for (k = 2; k <= keys; ++k) key = key " " $k }
             key != last && n > 0 { print last, pick(); n = 0 }
             { v[++n] = $(keys + 1); last = key }
             END { if (n > 0) print last, pick() }
             function pick() { return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }'
}

# Reads "input coder direction build median" lines; prints one row per input
# and coder. With $1 = time the figures are times, and the ratio base / new
# is still the speed-up.
print_table() {
    awk -v time="${1:-}" '
        { m[$1 " " $2 " " $3 " " $4] = $5; if (!(($1 " " $2) in seen)) { seen[$1 " " $2]; order[++n] = $1 " " $2 } }
        function ratio(b, x) { return time ? b / x : x / b }
        END {
            printf "%-24s %-10s %9s %9s %6s   %9s %9s %6s\n", "input", "coder", "enc base", "enc new", "ratio", "dec base", "dec new", "ratio"
            for (k = 1; k <= n; ++k) {
                split(order[k], p, " ")
                eb = m[order[k] " encode base"]; en = m[order[k] " encode new"]
                db = m[order[k] " decode base"]; dn = m[order[k] " decode new"]
                if (eb == "" || en == "" || eb == 0 || en == 0) {  # a coder that one build lacks
                    printf "%-24s %-10s %9s %9s %6s   %9s %9s %6s\n", p[1], p[2], shown(eb), shown(en), "-", shown(db), shown(dn), "-"
                    continue
                }
                printf "%-24s %-10s %9.1f %9.1f %6.3f   %9.1f %9.1f %6.3f\n", p[1], p[2], eb, en, ratio(eb, en), db, dn, ratio(db, dn)
                note(p[1], p[2], "encode", ratio(eb, en))
                note(p[1], p[2], "decode", ratio(db, dn))
            }
            print ""
            for (k = 1; k <= ncoders; ++k) {
                for (d = 1; d <= 2; ++d) {
                    key = coders[k] " " (d == 1 ? "encode" : "decode")
                    printf "%-10s %s: slowest %s %.3f, fastest %s %.3f\n", coders[k], (d == 1 ? "encode" : "decode"),
                           low_in[key], low[key], high_in[key], high[key]
                }
            }
            printf "slowest row: %s %s %s %.3f\n", worst_in, worst_coder, worst_dir, worst
        }
        function shown(x) { return x == "" ? "-" : sprintf("%.1f", x) }
        # Keeps the lowest and highest ratio per coder and direction, and the lowest of all.
        function note(input, coder, dir, x,    key) {
            if (!(coder in coder_seen)) { coder_seen[coder]; coders[++ncoders] = coder }
            key = coder " " dir
            if (!(key in low) || x < low[key]) { low[key] = x; low_in[key] = input }
            if (!(key in high) || x > high[key]) { high[key] = x; high_in[key] = input }
            if (worst == "" || x < worst) { worst = x; worst_in = input; worst_coder = coder; worst_dir = dir }
        }'
}

echo
echo "talvorn_bench, MB/s: median over $rounds rounds of the median of $runs runs; ratio new / base"
echo "base: $base_rev $base_cmake $base_env   new: $new_rev $new_cmake $new_env   pinned to CPU $cpu"
awk '{ print $2, $3, "encode", $1, $5; print $2, $3, "decode", $1, $6 }' "$work/bench" | median_by_key 4 | print_table

if [ -n "$programs" ]; then
    echo
    echo "programs with /t, cycles per byte: median of $((rounds * runs)) runs; ratio base / new (the speed-up)"
    awk '{ print $2, $3, $5, $1, $6 / $4 }' "$work/programs" | median_by_key 4 | print_table time
fi

# The bench's own test across the rounds: each round's median one sample a
# build (talvorn_bench --compare with the runs pooled), where both benches
# keep their runs.
while read -r f <&3; do
    name=$(basename "$f")
    [ -f "$work/base.$name.1.json" ] && [ -f "$work/new.$name.1.json" ] || continue
    pooled="" && r=1
    while [ "$r" -le "$rounds" ]; do pooled="$pooled --compare $work/base.$name.$r.json --against $work/new.$name.$r.json" && r=$((r + 1)); done
    echo
    echo "talvorn_bench --compare over the $rounds rounds of $name, each round's median one sample"
    # shellcheck disable=SC2086 # the file names are meant to split
    "$new_build/talvorn_bench" $pooled
done 3<"$work/inputs"
