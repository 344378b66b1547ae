#!/bin/sh
# The install stage of CI. Installs the build into a scratch prefix and checks
# that it holds exactly the programs, docs and man pages; runs the installed
# programs from another folder through PATH (a round trip with each program,
# talvorn_bench --version and a small bench run); renders every man page
# that man finds from the PATH and checks that man, groff and mandoc warn of
# nothing. Then builds the Debian package, checks its fields and files,
# unpacks it with dpkg-deb into a scratch folder, runs the programs from
# there, and runs lintian on it (errors and warnings fail). Where the
# Windows cross compiler is there, also installs the Windows programs and
# checks what lands in bin/.
# Nothing goes into the machine's own /usr but the Debian packages the
# checks need (scripts/install_deps.sh package).
# Usage: scripts/ci_install.sh   (builds in build/, as scripts/run_tests.sh)
set -eu
cd "$(dirname "$0")/.."
repo=$PWD

scripts/install_deps.sh package
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTALVORN_WERROR=ON >/dev/null
cmake --build build

scratch=$(mktemp -d "${TMPDIR:-/tmp}/talvorn-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
trap 'exit 1' INT TERM
fail() {
  echo "install: $*" >&2
  exit 1
}
export LC_ALL=C.UTF-8
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
coders=$(cat build/talvorn_coders.txt)
[ -n "$version" ] && [ -n "$coders" ] || fail "no version or no coders in build/"

# What an install must hold, relative to its prefix, one path a line, sorted.
expected_files() {
  for coder in $coders; do echo "bin/talvorn_$coder$1"; done
  [ -z "$1" ] && echo bin/talvorn_bench
  echo share/doc/talvorn/README.md
  echo share/doc/talvorn/LICENSE
  for doc in docs/*.md docs/*.svg; do echo "share/doc/talvorn/$doc"; done
  if [ -z "$1" ]; then
    echo share/man/man1/talvorn.1.gz
    echo share/man/man1/talvorn_bench.1.gz
    for coder in $coders; do echo "share/man/man1/talvorn_$coder.1.gz"; done
  fi
}
installed_files() {
  (cd "$1" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
}
same_files() {  # what, expected list file, installed list file
  diff -u "$2" "$3" >"$scratch/files.diff" || { cat "$scratch/files.diff" >&2; fail "$1: not the expected files"; }
}

# A round trip with every program in $1 (a folder, or "" for the PATH), run in
# a folder of its own; then talvorn_bench --version.
run_programs() {
  bin=${1:+$1/}
  work=$(mktemp -d "$scratch/work-XXXXXX")
  cp "$repo/README.md" "$work/sample"
  for coder in $coders; do
    (cd "$work" && "${bin}talvorn_$coder" e sample sample.ari >/dev/null && "${bin}talvorn_$coder" d sample.ari sample.out >/dev/null) ||
      fail "talvorn_$coder from ${1:-PATH}: the round trip failed"
    cmp -s "$work/sample" "$work/sample.out" || fail "talvorn_$coder from ${1:-PATH}: decoded other bytes"
  done
  [ "$(cd "$work" && "${bin}talvorn_bench" --version)" = "talvorn_bench $version" ] ||
    fail "talvorn_bench from ${1:-PATH}: --version does not say $version"
}

# Installed into a scratch prefix: the files, and the programs from the PATH.
prefix="$scratch/prefix"
cmake --install build --prefix "$prefix" >/dev/null
expected_files "" | LC_ALL=C sort >"$scratch/expected"
installed_files "$prefix" >"$scratch/installed"
same_files "cmake --install" "$scratch/expected" "$scratch/installed"
for page in "$prefix"/share/man/man1/talvorn_*.1.gz; do
  [ "$page" = "$prefix/share/man/man1/talvorn_bench.1.gz" ] && continue
  [ "$(readlink "$page")" = talvorn.1.gz ] || fail "$page: not a link to talvorn.1.gz"
done

# As a user with PREFIX/bin on the PATH: man finds PREFIX/share/man from it.
PATH="$prefix/bin:$PATH"
export PATH
unset MANPATH
[ "$(command -v talvorn_clrf)" = "$prefix/bin/talvorn_clrf" ] || fail "talvorn_clrf is not the installed one"
run_programs ""
(cd "$scratch" && talvorn_bench --help >help.txt) || fail "talvorn_bench --help failed"
grep -q -- --coders "$scratch/help.txt" || fail "talvorn_bench --help: no options"
bench_work=$(mktemp -d "$scratch/bench-XXXXXX")
cp README.md "$bench_work/sample"
(cd "$bench_work" && talvorn_bench -i 1 -w 0 -f csv -o results.csv sample) || fail "talvorn_bench: a small run failed"
for coder in $coders; do
  grep -q "^sample,coder,$coder," "$bench_work/results.csv" || fail "talvorn_bench: no row for $coder"
done

# Every page found from the PATH (a program's name leads to talvorn.1),
# rendered, and no warning from man, groff or mandoc.
for name in talvorn talvorn_bench $(for coder in $coders; do echo "talvorn_$coder"; done); do
  page=talvorn
  [ "$name" = talvorn_bench ] && page=talvorn_bench
  [ "$(man -w "$name")" = "$prefix/share/man/man1/$page.1.gz" ] || fail "man $name: not the installed page"
  man "$name" 2>"$scratch/man.err" | grep "$name" >/dev/null || fail "man $name: nothing rendered"
  man --warnings -E UTF-8 -Tutf8 -Z "$name" 2>>"$scratch/man.err" >/dev/null
  if [ -s "$scratch/man.err" ]; then
    cat "$scratch/man.err" >&2
    fail "man $name: warnings"
  fi
done
for page in talvorn talvorn_bench; do
  zcat "$prefix/share/man/man1/$page.1.gz" >"$scratch/$page.1"
  groff -ww -z -man -Tutf8 "$scratch/$page.1" 2>"$scratch/lint.err" || true
  mandoc -T lint "$scratch/$page.1" >>"$scratch/lint.err" 2>&1 || true
  if [ -s "$scratch/lint.err" ]; then
    cat "$scratch/lint.err" >&2
    fail "groff or mandoc: warnings on $page.1"
  fi
done
echo "install: cmake --install: $(wc -l <"$scratch/installed") files, programs and man pages checked"

# The Debian package: fields, files, the programs unpacked, lintian.
cpack -G DEB --config build/CPackConfig.cmake -B "$scratch/package" >/dev/null
deb=$(ls "$scratch"/package/talvorn_"$version"_*.deb)
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = talvorn ] || fail "$deb: Package is not talvorn"
[ "$(field Version)" = "$version" ] || fail "$deb: Version is not $version"
[ -n "$(field Maintainer)" ] || fail "$deb: no Maintainer"
[ "$(field Description | wc -l)" -gt 2 ] || fail "$deb: no long description"
for lib in libc6 libstdc++6; do
  field Depends | grep -q "$lib (>=" || fail "$deb: Depends lacks $lib"
done
{
  # The package's copyright file carries the license in place of LICENSE.
  expected_files "" | grep -v '^share/doc/talvorn/LICENSE$' | sed 's|^|usr/|'
  echo usr/share/doc/talvorn/copyright
  echo usr/share/doc/talvorn/changelog.gz
} | LC_ALL=C sort >"$scratch/expected.deb"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./||' | LC_ALL=C sort >"$scratch/packaged"
same_files "$deb" "$scratch/expected.deb" "$scratch/packaged"
dpkg-deb -x "$deb" "$scratch/root"
run_programs "$scratch/root/usr/bin"
# Errors and warnings fail; the info tags are shown.
lint_status=0
lintian --fail-on error,warning --display-info "$deb" >"$scratch/lintian.out" 2>&1 || lint_status=$?
grep -v '^running with root privileges' "$scratch/lintian.out" || true
[ "$lint_status" -eq 0 ] || fail "lintian: errors or warnings on $deb"
echo "install: $(basename "$deb"): $(wc -l <"$scratch/packaged") files, Depends: $(field Depends)"

# The Windows programs, 32- and 64-bit, install to bin/ as well, with the docs.
if command -v i686-w64-mingw32-g++-posix >/dev/null && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  scripts/build_windows.sh
  expected_files .exe | LC_ALL=C sort >"$scratch/expected.win"
  for build in build-win build-win64; do
    cmake --install "$build" --prefix "$scratch/$build" >/dev/null
    installed_files "$scratch/$build" >"$scratch/installed.$build"
    same_files "the Windows install of $build" "$scratch/expected.win" "$scratch/installed.$build"
    echo "install: the Windows programs of $build: $(grep -c '^bin/' "$scratch/installed.$build") in bin/"
  done
else
  echo "install: no mingw-w64 compiler here, the Windows install is not checked (scripts/install_deps.sh windows)"
fi
