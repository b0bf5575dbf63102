#!/usr/bin/env bash
# Runs the whole test suite: installs what it needs, builds, starts a private
# Xvfb and runs every test in a normal build and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzzers.  Where
# the sanitizers cannot run (under an emulator such as qemu-user, or on an
# architecture without them) only the normal build runs, and the verdict
# says why the rest did not.  It ends with one line for each build and one
# for the fuzzers.  TALLYROD_JOBS sets how many jobs build and test at once
# (default: as many as there are processors).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" test
jobs=${TALLYROD_JOBS:-$(nproc)}

. "$top/scripts/xvfb.sh"
. "$top/scripts/sanitizers.sh"
trap stop_xvfb EXIT
start_xvfb
echo "Tests run on display $DISPLAY"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
verdict=()
# ctest's own summary: "NN% tests passed, F tests failed out of T", and the
# skipped ones listed as "(Skipped)".
summarize() { # VARIANT LOG
  local line total failed skipped
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$2" | tail -n 1)
  if [ -z "$line" ]; then
    verdict+=("$1 build: no test ran (see above)")
    return
  fi
  failed=$(echo "$line" | sed -E 's/.* ([0-9]+) tests? failed out of.*/\1/')
  total=$(echo "$line" | sed -E 's/.*out of ([0-9]+).*/\1/')
  skipped=$(grep -c '(Skipped)' "$2" || true)
  verdict+=("$1 build: $((total - failed - skipped)) tests passed, $failed failed, $skipped skipped (of $total)")
}

variants=(normal)
sanitize_fault=$(sanitizers_fault g++ -fsanitize=address,undefined)
if [ -z "$sanitize_fault" ]; then
  variants+=(sanitize)
fi
for variant in "${variants[@]}"; do
  dir="$top/build-test-$variant"
  sanitize=OFF
  [ "$variant" = sanitize ] && sanitize=ON
  echo "== $variant build"
  # The benchmarks are built too, not run: the suite sees that they still build.
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYROD_SANITIZE=$sanitize -DTALLYROD_BENCH=ON >/dev/null
  if ! cmake --build "$dir" -j"$jobs"; then
    status=1
    verdict+=("$variant build: FAILED to build")
    continue
  fi
  echo "== $variant tests"
  if (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 600) 2>&1 | tee "$dir/ctest.log"; [ "${PIPESTATUS[0]}" -ne 0 ]; then
    status=1
  fi
  summarize "$variant" "$dir/ctest.log"
done
[ -z "$sanitize_fault" ] || verdict+=("sanitize build: skipped, for $sanitize_fault")

# Short runs of the fuzzers; scripts/fuzz.sh runs them for longer.
# fuzz.sh ends with its verdict, a line "fuzzers: ...".
fuzz_fault=$(sanitizers_fault clang++ -fsanitize=fuzzer,address,undefined)
if [ -n "$fuzz_fault" ]; then
  verdict+=("fuzzers: skipped, for $fuzz_fault")
else
  fuzz_log=$(mktemp)
  if "$top/scripts/fuzz.sh" --quick 2>&1 | tee "$fuzz_log"; [ "${PIPESTATUS[0]}" -ne 0 ]; then
    status=1
  fi
  verdict+=("$(grep '^fuzzers:' "$fuzz_log" | tail -n 1 || echo "fuzzers: FAILED (see above)")")
  rm -f "$fuzz_log"
fi

echo "== verdict"
printf '%s\n' "${verdict[@]}"
exit $status
