#!/bin/sh
# The Windows stage of CI: every program-level test against the 32-bit
# Windows programs under wine (see scripts/wine_tests.sh).
# Usage: scripts/ci_windows.sh
set -eu
cd "$(dirname "$0")/.."
exec scripts/wine_tests.sh
