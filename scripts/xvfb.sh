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
    end_server "$XVFB_PID"
    XVFB_PID=""
  fi
}
# end_server PID: ends a server started from this shell (SIGTERM, as at a
# shutdown) and waits for it.  Xvfb looks for a SIGTERM and then sleeps until
# a client or a timer wakes it, ten minutes at worst: a signal that comes in
# between is only seen then.  So the signal is sent again until the server has
# gone, and after twenty seconds SIGKILL ends it.
end_server() {
  local pid=$1 tries=0
  kill "$pid" 2>/dev/null || true
  while _running "$pid" && [ $tries -lt 200 ]; do
    sleep 0.1
    kill "$pid" 2>/dev/null || true
    tries=$((tries + 1))
  done
  ! _running "$pid" || kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
# True while PID runs: an ended child stays a zombie until it is waited for,
# and kill -0 still reaches it.
_running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
