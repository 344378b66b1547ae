#!/bin/sh
# Installs the Debian packages the build and the tests need, only those that
# are missing. Extra package groups: pass "windows" for the cross build and
# wine, "fuzz" for clang's fuzzer runtime, "perf" for the Google Benchmark
# program (perf/), "package" for the Debian package and its checks
# (dpkg-shlibdeps, file, lintian, man and groff, mandoc).
set -eu

# acl (setfacl), e2fsprogs (mkfs.ext4, chattr) and strace are for the tests
# of how a target is replaced.
need="cmake ninja-build g++ libgtest-dev python3 libcli11-dev libfmt-dev nlohmann-json3-dev acl e2fsprogs strace"
for group in "$@"; do
  case "$group" in
    fuzz) need="$need clang libclang-rt-14-dev" ;;
    windows) need="$need g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine32 wine64" ;;
    perf) need="$need libbenchmark-dev" ;;
    package) need="$need dpkg-dev file lintian man-db groff-base mandoc" ;;
    *) echo "install_deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=""
for pkg in $need; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $pkg"
  fi
done
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
case " $missing " in *" wine32 "*)
  dpkg --print-foreign-architectures | grep -q i386 || $SUDO dpkg --add-architecture i386 ;;
esac
echo "installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing
