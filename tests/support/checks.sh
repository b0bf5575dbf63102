# The helpers of the checks of the installation, sourced by
# tests/install/install_test.sh and tests/library/library_test.sh once
# $suite and $check name the check; with them the waits of tools/window.sh.

. "$SOURCE_DIR/tools/window.sh"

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
