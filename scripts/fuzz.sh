#!/usr/bin/env bash
# Builds the fuzzers (tests/fuzz, with clang++, in build-fuzz/) and runs each
# in turn, starting from its seeds and from what earlier runs found;
# editres_fuzz on the display DISPLAY names, or on a private Xvfb.
#   scripts/fuzz.sh            each fuzzer for 60 seconds
#   scripts/fuzz.sh SECONDS    each fuzzer for SECONDS seconds
#   scripts/fuzz.sh --quick    each for 5 seconds from its seeds alone, as
#                              the test command does
#   scripts/fuzz.sh SECONDS OPTION...   also passes libFuzzer options, such
#                              as -fork=4 (four processes each) or -use_value_profile=1
# A fuzzer that finds a fault stops, leaves the input in build-fuzz/crashes/
# and makes the script fail; rerun it with build-fuzz/NAME_fuzz FILE.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=60
quick=no
case "${1:-}" in
  --quick) seconds=5; quick=yes; shift ;;
  "") ;;
  *[!0-9]* | 0) echo "usage: $0 [--quick | SECONDS [LIBFUZZER-OPTION...]]" >&2; exit 2 ;;
  *) seconds=$1; shift ;;
esac

"$top/scripts/deps.sh"
dir="$top/build-fuzz"
CXX=clang++ cmake -S "$top/tests/fuzz" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j"$(nproc)"

# The leak check names the frames of a stack through llvm-symbolizer, and its
# suppressions (tests/lsan.supp) match those names: without one it would
# report libraries' leaks as the program's, so it is turned off, and said so.
. "$top/scripts/sanitizers.sh"
leaks=1
if [ -n "$(symbolizer)" ]; then
  export ASAN_SYMBOLIZER_PATH
  ASAN_SYMBOLIZER_PATH=$(symbolizer)
else
  leaks=0
  echo "No llvm-symbolizer (Debian's package llvm): the fuzzers' leak check cannot name frames, so it is off" >&2
fi
export ASAN_OPTIONS="detect_leaks=$leaks"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# editres_fuzz answers on a live display: a private Xvfb when none is named.
if [ -z "${DISPLAY:-}" ]; then
  . "$top/scripts/xvfb.sh"
  trap stop_xvfb EXIT
  start_xvfb
fi
status=0
passed=() failed=() missing=()
mkdir -p "$dir/crashes"
for name in counter layout validate moves editres; do
  # A quick run starts afresh from the seeds, so that it takes as long each
  # time; longer runs build on build-fuzz/corpus/.
  corpus="$dir/corpus/$name"
  if [ "$quick" = yes ]; then
    corpus="$dir/quick/$name"
    rm -rf "$corpus"
  fi
  mkdir -p "$corpus"
  seeds=()
  [ -d "$top/tests/fuzz/seeds/$name" ] && seeds=("$top/tests/fuzz/seeds/$name")
  if [ ! -x "$dir/${name}_fuzz" ]; then
    echo "== $name: not built on this system (tests/fuzz/CMakeLists.txt says why)"
    missing+=("$name")
    continue
  fi
  echo "== fuzzing $name for ${seconds}s"
  if ! "$dir/${name}_fuzz" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -timeout=30 \
      -artifact_prefix="$dir/crashes/$name-" -print_final_stats=1 "$@" >"$dir/$name.log" 2>&1; then
    tail -n 40 "$dir/$name.log" >&2
    echo "fuzzer $name failed; its input is in $dir/crashes/" >&2
    failed+=("$name")
    status=1
  else
    grep -E '^stat::number_of_executed_units' "$dir/$name.log" || true
    passed+=("$name")
  fi
done
line="fuzzers: ${#passed[@]} passed${passed[*]:+ (${passed[*]})}, ${#failed[@]} failed${failed[*]:+ (${failed[*]})}"
[ ${#missing[@]} -eq 0 ] || line+=", ${#missing[@]} not built here (${missing[*]})"
[ $leaks = 1 ] || line+=", without the leak check (no llvm-symbolizer)"
echo "$line"
exit $status
