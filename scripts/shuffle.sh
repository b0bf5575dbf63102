#!/usr/bin/env bash
# Runs every test binary of a build whole, its tests in a shuffled order
# (--gtest_shuffle), one binary after another on one private Xvfb, as a
# developer runs them by hand: a test that leaves the server or the process
# otherwise than it found them fails another here.
#   scripts/shuffle.sh [BUILD_DIR [SEED...]]   (build/ and the seeds 1 2 3)
# Each binary runs once for each seed; the output of each run is in
# BUILD_DIR/shuffle/NAME-SEED.log.  DISPLAY is not used: the server is a
# private one (TALLYROD_DISPLAYS chooses its number, as for scripts/test.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$top/build}" && pwd)
shift || true
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3)

mapfile -t binaries < <(find "$build/tests" -name '*_tests' -type f -perm -u+x | sort)
[ ${#binaries[@]} -gt 0 ] || { echo "no test binaries in $build/tests: build with the tests first" >&2; exit 2; }

. "$top/scripts/xvfb.sh"
trap stop_xvfb EXIT
trap 'exit 143' TERM INT
start_xvfb
echo "Test binaries shuffled on display $DISPLAY"

logs="$build/shuffle"
mkdir -p "$logs"
failed=0 runs=0
for seed in "${seeds[@]}"; do
  for binary in "${binaries[@]}"; do
    name=$(basename "$binary")
    log="$logs/$name-$seed.log"
    runs=$((runs + 1))
    # Run from its own directory, as ctest runs it.
    if (cd "$(dirname "$binary")" && "$binary" --gtest_shuffle --gtest_random_seed="$seed") >"$log" 2>&1; then
      echo "ok      $name (seed $seed): $(grep -Eo '[0-9]+ tests? from [0-9]+ test suites? ran' "$log" | tail -n 1)"
    else
      failed=$((failed + 1))
      echo "FAILED  $name (seed $seed), log $log:"
      grep -E '^\[  FAILED  \] [^ ]+\.[^ ]+' "$log" | sed -E 's/ \([0-9]+ ms\)$//' | sort -u | sed 's/^/        /' | grep . || tail -n 3 "$log" | sed 's/^/        /'
    fi
  done
done
echo "shuffled runs: $((runs - failed)) of $runs passed"
[ $failed -eq 0 ]
