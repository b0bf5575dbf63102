# Sourced by the scripts: start_xvfb [NUMBER] starts a private Xvfb and
# exports DISPLAY; stop_xvfb ends it.  Without NUMBER the server takes the
# first free display number itself; with one (7 or :7) it takes that one, and
# fails when it is in use.  XVFB_SCREEN sets its screen (default 1280x1024x24).
XVFB_PID=""
start_xvfb() {
  local number=${1:-} fifo dir
  number=${number#:}
  local display=()
  if [ -n "$number" ]; then
    case "$number" in
    *[!0-9]*) echo "start_xvfb: not a display number: $1" >&2; return 1 ;;
    esac
    display=(":$number")
  fi
  dir=$(mktemp -d)
  fifo="$dir/displayfd"
  mkfifo "$fifo"
  # -displayfd also with a number given: the server writes it there once it listens.
  Xvfb "${display[@]}" -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local started=""
  read -r -t 20 started <"$fifo" || true
  rm -rf "$dir"
  if [ -z "$started" ]; then
    echo "Xvfb did not start${number:+ on :$number (is that display in use?)}" >&2
    stop_xvfb
    return 1
  fi
  export DISPLAY=":$started"
}
stop_xvfb() {
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}
