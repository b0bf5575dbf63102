# shellcheck shell=bash
# Sourced by the tests: each runs on an X server of its own (xvfb-run), and
# waits for what it can see there (the upstream source's tools/window.sh): a
# window with a name, a line of output.
set -euo pipefail
if [ -z "${TALLYROD_TEST_DISPLAY:-}" ]; then
  # -noreset: the server stays up when its last client leaves (one program
  # quits and the next starts), rather than reset, refusing connections a while.
  TALLYROD_TEST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" "$0" "$@"
fi
. tools/window.sh
# A testbed may be slow.
export AWAIT_SECONDS=60
work=${AUTOPKGTEST_TMP:-$(mktemp -d)}
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true' EXIT

# Starts "$@" in the background, its output in $work/out.
start() {
  "$@" >"$work/out" 2>&1 &
  pid=$!
}
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}
failed() {
  cat "$work/out"
  echo "FAIL: $*"
  exit 1
}

# The program built against the library (the upstream source's
# tests/library/consumer.c) shows its window and writes the resources the
# widget read back.
check_consumer() {
  start "$1"
  await_window "$pid" --name '^consumer$' >/dev/null || failed "no window of the consumer"
  grep -qx "resources width=320 height=240 bars=4 spaces=3 topNumber=1 bottomNumber=4 topOrient=1 delay=0 beadColor=#ff0000" \
    "$work/out" || failed "the consumer read back other resources"
  stop
  echo "consumer: ok"
}
