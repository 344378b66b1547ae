#!/bin/sh
# The Windows stage of CI: the 32-bit and the 64-bit Windows programs built,
# their sizes, imports and manifests checked (scripts/check_windows_programs.sh),
# then every program-level test against each under wine (see
# scripts/wine_tests.sh).
# Usage: scripts/ci_windows.sh
set -eu
cd "$(dirname "$0")/.."
scripts/install_deps.sh windows
scripts/build_windows.sh
scripts/check_windows_programs.sh build-win
scripts/check_windows_programs.sh build-win64
exec scripts/wine_tests.sh
