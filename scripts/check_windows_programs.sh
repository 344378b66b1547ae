#!/bin/sh
# Checks the Windows programs of a build folder (talvorn_<coder>.exe for each
# coder of its talvorn_coders.txt): each at most the size set for its build
# (32- or 64-bit, told by its header), importing from KERNEL32 and msvcrt
# only (the system's own DLLs: static C and C++ runtimes, nothing else), and
# carrying the manifest that declares long-path awareness (driver/talvorn.rc).
# Usage: scripts/check_windows_programs.sh BUILD_FOLDER   e.g. build-win
set -eu
folder=$1
[ -s "$folder/talvorn_coders.txt" ] || { echo "check: no talvorn_coders.txt in $folder" >&2; exit 2; }

# Sizes in bytes. The 32-bit programs measure 309,248 to 321,024, the
# 64-bit ones 252,928 to 265,728 (pindor the largest of both); the limits
# leave a few KiB for the code to change, and a program past its limit
# links more than it did (an iostream takes about 900 KB, a function only
# the bench needs, a large variable stored in the file with its zeros).
LIMIT_32=326000
LIMIT_64=280000

failed=0
for coder in $(cat "$folder/talvorn_coders.txt"); do
  exe="$folder/talvorn_$coder.exe"
  case "$(objdump -f "$exe" 2>/dev/null | sed -n 's/.*file format //p')" in
    pei-i386) limit=$LIMIT_32 tools=i686-w64-mingw32 ;;
    pei-x86-64) limit=$LIMIT_64 tools=x86_64-w64-mingw32 ;;
    *) echo "check: $exe: not a Windows program" >&2; failed=1; continue ;;
  esac
  size=$(wc -c <"$exe")
  if [ "$size" -gt "$limit" ]; then
    echo "check: $exe: $size bytes, more than $limit" >&2
    failed=1
  fi
  imports=$($tools-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort | tr '\n' ' ')
  if [ "$imports" != "kernel32.dll msvcrt.dll " ]; then
    echo "check: $exe: imports from $imports(only KERNEL32 and msvcrt allowed)" >&2
    failed=1
  fi
  # The resources as a resource script: the manifest (type 24, id 1) with
  # its lines as quoted strings.
  if ! $tools-windres -i "$exe" -O rc 2>/dev/null |
      sed -n '/^1 24 /,/^END/p' | grep -q '<longPathAware xmlns=""http://schemas.microsoft.com/SMI/2016/WindowsSettings"">true</longPathAware>'; then
    echo "check: $exe: no manifest declaring long-path awareness" >&2
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "check: $folder: sizes, imports and manifests as they should be"
exit "$failed"
