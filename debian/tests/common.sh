# Sourced by the tests: each runs on an X server of its own (xvfb-run), and
# waits for what it can see there: a window with a name, a line of output.
set -eu
if [ -z "${TALLYROD_TEST_DISPLAY:-}" ]; then
  TALLYROD_TEST_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$0" "$@"
fi
work=${AUTOPKGTEST_TMP:-$(mktemp -d)}
pid=""
trap '[ -z "$pid" ] || kill "$pid" 2>/dev/null || true' EXIT

# The window of the running program $pid whose name is $1, or failure when
# the program ends first or none shows within a minute.
window_named() {
  local line
  for _ in $(seq 600); do
    line=$(xwininfo -root -tree 2>/dev/null | grep -F " \"$1\": (" | head -1) || true
    if [ -n "$line" ]; then
      echo "${line%% \"*}" | tr -d ' '
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Starts $@ in the background, its output in $work/out.
start() {
  "$@" >"$work/out" 2>&1 &
  pid=$!
}
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}

# The program built against the library (the upstream source's
# tests/library/consumer.c) shows its window and writes the resources the
# widget read back.
check_consumer() {
  start "$1"
  window_named consumer >/dev/null || { cat "$work/out"; echo "no window of the consumer"; exit 1; }
  grep -qx "resources width=320 height=240 bars=4 spaces=3 topNumber=1 bottomNumber=4 topOrient=1 delay=0 beadColor=#ff0000" \
    "$work/out" || { cat "$work/out"; echo "the consumer read back other resources"; exit 1; }
  stop
  echo "consumer: ok"
}
