#!/usr/bin/env bash
# libtallyrod's ABI as libabigail sees it, from the library's debugging
# information and the installed headers: every record of the headers with
# the size and offset of each field (those that no exported name reaches
# too, such as AbacusRec, which a subclass reaches through AbacusP.h alone),
# and the exported names with their types (the class record among them).
#   abi.sh dump LIBRARY HEADERS          the ABI (abidw's XML) on standard output
#   abi.sh compare BASELINE LIBRARY HEADERS
#                                        what differs from the baseline, and
#                                        status 1 if anything does
#   abi.sh arch COMPILER-FILE            the name of the architecture the
#                                        baseline is kept for: the multiarch
#                                        triplet CMake found (CMakeCCompiler.cmake)
# The baselines are abi/TRIPLET.abi (scripts/abi-baseline.sh writes them).
# Paths are left out of the dump and locations are file names alone, so that
# the baseline does not depend on where the tree was built.  The types of
# other files than the installed headers (the widget's own, the toolkit's)
# are the library's business: abidiff leaves their changes out, as it is
# told with the headers' directory.
set -euo pipefail

dump() {
  abidw --headers-dir "$2" --load-all-types --drop-private-types --no-corpus-path --no-comp-dir-path \
    --short-locs "$1"
}

case "${1:-}" in
dump)
  [ $# -eq 3 ] || { echo "usage: abi.sh dump LIBRARY HEADERS" >&2; exit 2; }
  dump "$2" "$3"
  ;;
compare)
  [ $# -eq 4 ] || { echo "usage: abi.sh compare BASELINE LIBRARY HEADERS" >&2; exit 2; }
  baseline=$2 library=$3 headers=$4
  current=$(mktemp "${TMPDIR:-/tmp}/tallyrod-abi.XXXXXX")
  trap 'rm -f "$current"' EXIT
  dump "$library" "$headers" >"$current"
  # Any difference counts, a compatible one too (an added name, a record
  # grown at its end): a host built against this library would then fail on
  # the baseline's.  --non-reachable-types: the records no exported name
  # reaches; --no-default-suppression: the system's suppressions do not apply.
  status=0
  abidiff --no-default-suppression --non-reachable-types --headers-dir1 "$headers" --headers-dir2 "$headers" \
    "$baseline" "$current" || status=$?
  # abidiff's status is a bit field: 1 an error, 2 a usage error, 4 a change, 8 an incompatible one.
  if [ $((status & 3)) -ne 0 ]; then
    echo "abidiff failed (status $status)" >&2
    exit 2
  fi
  [ "$status" -eq 0 ] || exit 1
  ;;
arch)
  [ $# -eq 2 ] || { echo "usage: abi.sh arch COMPILER-FILE" >&2; exit 2; }
  triplet=$(sed -n 's/^set(CMAKE_C_LIBRARY_ARCHITECTURE "\(.*\)")$/\1/p' "$2")
  [ -n "$triplet" ] || { echo "no multiarch triplet in $2" >&2; exit 1; }
  echo "$triplet"
  ;;
*)
  echo "usage: abi.sh dump|compare|arch ..." >&2
  exit 2
  ;;
esac
