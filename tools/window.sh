# shellcheck shell=bash
# Sourced by the scripts and the checks that start a program and wait for
# what it shows (its window, its title, its pixels).  The waits poll: each
# gives up after AWAIT_SECONDS (default 10) seconds, and at once when the
# process it watches has ended, so that a program that fails to start is
# told at once and a slow one on a loaded machine is still waited for.

# await PID COMMAND...: runs COMMAND, in this shell, until it succeeds.  PID
# is the process whose end stops the wait ("" for none).  Fails when the
# time is up or the process has ended.
await() {
  local pid=$1 tries
  shift
  for ((tries = ${AWAIT_SECONDS:-10} * 20; tries > 0; tries--)); do
    "$@" && return 0
    if [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null; then
      "$@"
      return
    fi
    sleep 0.05
  done
  return 1
}

# await_window PID SEARCH...: prints the first visible window that
# `xdotool search --onlyvisible SEARCH...` finds, once the client (process
# PID) has mapped it: "await_window $pid --classname '^name$'" for the
# shell of a client started with "-name name".
await_window() {
  local pid=$1
  shift
  _await_window_found=""
  await "$pid" _await_window_search "$@" || return 1
  echo "$_await_window_found"
}
_await_window_search() {
  _await_window_found=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1) || true
  [ -n "$_await_window_found" ]
}

# await_framed PID WINDOW: waits until a window manager has put the top-level
# WINDOW into a frame of its own (its parent is no longer the root).
await_framed() { await "$1" _await_framed "$2"; }
_await_framed() {
  [ "$(xwininfo -tree -id "$1" 2>/dev/null | awk '/Parent window id:/ { print $4 }')" != \
    "$(xwininfo -root | awk '/Window id:/ { print $4 }')" ]
}

# window_picture WINDOW [IMPORT-OPTION...]: a checksum of what the window shows.
window_picture() {
  local window=$1
  shift
  import -window "$window" "$@" rgb:- 2>/dev/null | md5sum
}

# await_change PID WINDOW PICTURE: waits until the window no longer shows the
# window_picture PICTURE taken before.
await_change() { await "$1" _await_changed "$2" "$3"; }
_await_changed() { [ "$(window_picture "$1")" != "$2" ]; }

# await_still PID WINDOW: waits until the top-level WINDOW with its frame has
# looked the same three times in a row (the window manager draws the title
# bar and the program its window, each in its own time).
await_still() {
  _await_still_last="" _await_still_same=0
  await "$1" _await_still "$2"
}
_await_still() {
  local now
  now=$(window_picture "$1" -frame)
  if [ "$now" = "$_await_still_last" ]; then
    _await_still_same=$((_await_still_same + 1))
  else
    _await_still_same=0 _await_still_last=$now
  fi
  [ "$_await_still_same" -ge 2 ]
}

# await_end PID: waits until process PID, a child of this shell, has ended.
await_end() { await "" _await_ended "$1"; }
_await_ended() { ! kill -0 "$1" 2>/dev/null; }
