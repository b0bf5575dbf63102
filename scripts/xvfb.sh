# The private X server of the scripts and the tests, the one place that
# starts and ends one.
#
# Sourced by the scripts: start_xvfb [NUMBER] starts a private Xvfb and
# exports DISPLAY; start_twm [LINE...] starts twm on it (the lines added to
# its configuration); stop_xvfb ends both.  Without NUMBER the server takes a
# display number of TALLYROD_DISPLAYS (a range such as 40-59, or one
# number), the first one free, waiting up to a minute while all are in use;
# without TALLYROD_DISPLAYS the first free one there is.  With NUMBER (7 or
# :7) it takes that one, and fails when it is in use.  XVFB_SCREEN sets its
# screen (default 1280x1024x24).
#
# Run as a program, "bash scripts/xvfb.sh [--twm [LINE...]]" starts a server
# (and twm), writes its display (":N") on standard output once it listens,
# and ends them when its standard input is closed; the tests' PrivateServer
# runs it so.
XVFB_PID=""
XVFB_TWM_PID=""
XVFB_TWMRC=""
start_xvfb() {
  local number=${1:-} first last deadline
  number=${number#:}
  if [ -n "$number" ]; then
    case "$number" in
    *[!0-9]*) echo "start_xvfb: not a display number: $1" >&2; return 1 ;;
    esac
    _start_xvfb_on ":$number" && return 0
    echo "Xvfb did not start on :$number (is that display in use?)" >&2
    return 1
  fi
  if [ -z "${TALLYROD_DISPLAYS:-}" ]; then
    # The server takes the first free number itself.
    _start_xvfb_on && return 0
    echo "Xvfb did not start" >&2
    return 1
  fi
  case "$TALLYROD_DISPLAYS" in
  *[!0-9-]* | -* | *- | *-*-*) echo "TALLYROD_DISPLAYS is not a number or a range such as 40-59: $TALLYROD_DISPLAYS" >&2; return 1 ;;
  esac
  first=${TALLYROD_DISPLAYS%-*}
  last=${TALLYROD_DISPLAYS#*-}
  deadline=$((SECONDS + 60))
  while :; do
    for ((number = first; number <= last; number++)); do
      # A number whose lock file names a live server is taken; Xvfb itself
      # settles a race for a free one.
      [ -e "/tmp/.X$number-lock" ] && kill -0 "$(tr -dc 0-9 <"/tmp/.X$number-lock" 2>/dev/null)" 2>/dev/null && continue
      _start_xvfb_on ":$number" && return 0
    done
    [ $SECONDS -lt $deadline ] || break
    sleep 0.5
  done
  echo "Xvfb did not start: no display of TALLYROD_DISPLAYS=$TALLYROD_DISPLAYS is free" >&2
  return 1
}
# _start_xvfb_on [:N]: one try; exports DISPLAY when the server listens.
_start_xvfb_on() {
  local dir fifo started=""
  dir=$(mktemp -d)
  fifo="$dir/displayfd"
  mkfifo "$fifo"
  # -displayfd also with a number given: the server writes it there once it listens.
  Xvfb "$@" -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r -t 30 started <"$fifo" || true
  rm -rf "$dir"
  if [ -z "$started" ]; then
    stop_xvfb
    return 1
  fi
  export DISPLAY=":$started"
}
# start_twm [LINE...]: twm on DISPLAY, placing windows at once, with the
# server's own "fixed" font (its default "variable" is an alias into font
# packages a machine may lack, and twm gives up without it) and LINEs added
# to its configuration ("Button1 = : title : f.delete").
start_twm() {
  XVFB_TWMRC=$(mktemp)
  printf '%s\n' RandomPlacement NoGrabServer 'TitleFont "fixed"' 'ResizeFont "fixed"' 'MenuFont "fixed"' \
    'IconFont "fixed"' 'IconManagerFont "fixed"' "$@" >"$XVFB_TWMRC"
  twm -display "$DISPLAY" -f "$XVFB_TWMRC" >/dev/null 2>&1 &
  XVFB_TWM_PID=$!
}
stop_xvfb() {
  # The server first: twm ends with its connection.
  if [ -n "$XVFB_PID" ]; then
    end_server "$XVFB_PID"
    XVFB_PID=""
  fi
  if [ -n "$XVFB_TWM_PID" ]; then
    end_server "$XVFB_TWM_PID"
    XVFB_TWM_PID=""
  fi
  if [ -n "$XVFB_TWMRC" ]; then
    rm -f "$XVFB_TWMRC"
    XVFB_TWMRC=""
  fi
}
# end_server PID: ends a server started from this shell (SIGTERM, as at a
# shutdown) and waits for it.  Xvfb looks for a SIGTERM and then sleeps until
# a client or a timer wakes it, ten minutes at worst, and twm's toolkit loop
# does the same: a signal that comes in between is only seen then.  So the
# signal is sent again until the process has gone, and after twenty seconds
# SIGKILL ends it.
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

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  trap stop_xvfb EXIT
  trap 'exit 143' TERM INT HUP
  start_xvfb || exit 1
  if [ "${1:-}" = --twm ]; then
    shift
    start_twm "$@"
  fi
  echo "$DISPLAY"
  # Until standard input closes, which it does also when the process that
  # started this one ends in any way.
  while read -r _; do :; done
fi
