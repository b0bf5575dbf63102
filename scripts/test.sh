#!/usr/bin/env bash
# Runs the whole test suite: installs what it needs, builds, starts a private
# Xvfb and runs every test in a normal build and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" test
jobs=$(nproc)

. "$top/scripts/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb
echo "Tests run on display $DISPLAY"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
for variant in normal sanitize; do
  dir="$top/build-test-$variant"
  sanitize=OFF
  [ "$variant" = sanitize ] && sanitize=ON
  echo "== $variant build"
  # The benchmarks are built too, not run: the suite sees that they still build.
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYROD_SANITIZE=$sanitize -DTALLYROD_BENCH=ON >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== $variant tests"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600) || status=1
done
# Short runs of the fuzzers; scripts/fuzz.sh runs them for longer.
if [ -x "$top/scripts/fuzz.sh" ]; then
  "$top/scripts/fuzz.sh" --quick || status=1
fi
exit $status
