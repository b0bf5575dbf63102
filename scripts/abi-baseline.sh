#!/usr/bin/env bash
# Writes the baseline of libtallyrod's ABI for this machine's architecture,
# abi/TRIPLET.abi (TRIPLET the multiarch name, such as x86_64-linux-gnu),
# which the test library.abi compares the library and its headers with.  It
# builds the library from the tree as it is, in build-abi/ (with debugging
# information, without the tests), installs it into a scratch DESTDIR and
# dumps it with the installed headers (tests/library/abi.sh); it installs
# what it needs, through sudo when not root.
#   scripts/abi-baseline.sh          write abi/TRIPLET.abi
#   scripts/abi-baseline.sh --print  write it on standard output instead (from
#                                    a chroot of another architecture, say)
# The baseline is taken when a version is released, from the release's
# commit; after that a change that the comparison sees needs a new SONAME
# and a new baseline (README, "Releases").
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
print=no
case "${1:-}" in
--print) print=yes ;;
"") ;;
*) echo "usage: scripts/abi-baseline.sh [--print]" >&2; exit 2 ;;
esac

"$top/scripts/deps.sh" abi
build="$top/build-abi"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr >&2
cmake --build "$build" -j"$(nproc)" >&2
stage=$(mktemp -d "${TMPDIR:-/tmp}/tallyrod-abi.XXXXXX")
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build" >/dev/null
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
includedir=$(sed -n 's/^CMAKE_INSTALL_INCLUDEDIR:PATH=//p' "$build/CMakeCache.txt")
library="$stage/usr/$libdir/libtallyrod.so.1"

triplet=$(bash "$top/tests/library/abi.sh" arch "$(ls "$build"/CMakeFiles/*/CMakeCCompiler.cmake | head -n 1)")
abi=$(bash "$top/tests/library/abi.sh" dump "$library" "$stage/usr/$includedir/tallyrod")
if [ "$print" = yes ]; then
  echo "$abi"
else
  mkdir -p "$top/abi"
  echo "$abi" >"$top/abi/$triplet.abi"
  echo "abi/$triplet.abi: the ABI of $(basename "$(readlink -f "$library")")" >&2
fi
