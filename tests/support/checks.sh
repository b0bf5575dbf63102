# The helpers of the checks of the installation, sourced by install_test.sh
# and tests/library/library_test.sh once $suite and $check name the check.

failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Ends the check: status 0 when nothing failed.
finish() {
  if [ "$failures" -eq 0 ]; then
    echo "$suite.$check: ok"
  else
    echo "$suite.$check: $failures failures" >&2
    exit 1
  fi
}

need_file() {
  [ -f "$1" ] || fail "not installed: ${1#"$STAGE"}"
}

# A display for the checks that start programs: the one given, or a private Xvfb.
need_display() {
  if [ -z "${DISPLAY:-}" ]; then
    . "$SOURCE_DIR/scripts/xvfb.sh"
    start_xvfb
  fi
}

# Prints the visible top-level window of the client started as "-name NAME"
# (process PID) once it is mapped; fails after 10 seconds or when the process
# has ended.
find_window() {
  local name=$1 pid=$2 window=""
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --classname "^$name\$" 2>/dev/null | head -1) || true
    if [ -n "$window" ]; then
      echo "$window"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  return 1
}
