#!/usr/bin/env bash
# Makes the README's screenshots in doc/: tallyrod.png (the default look),
# tallyrod-color.png (the customization "-color") and, where Motif is
# built, tallyrodm.png.  Each program runs on a private Xvfb under twm, so
# the title bar shows, and the beads are set to 2026 with the mouse first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh"

build="$top/build"
cmake -S "$top" -B "$build" -DTALLYROD_TESTS=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target tallyrod EditresTree BeadCentre >/dev/null
cmake --build "$build" -j"$(nproc)" --target tallyrodm >/dev/null 2>&1 || true

. "$top/scripts/xvfb.sh"
twm_pid=""
home=$(mktemp -d)
cleanup() {
  [ -n "$twm_pid" ] && kill "$twm_pid" 2>/dev/null || true
  stop_xvfb
  rm -rf "$home"
}
trap cleanup EXIT
start_xvfb
# twm with the server's own "fixed" font: its default "variable" is an alias
# into font packages a machine may not have, and twm gives up without it.
printf 'NoGrabServer\nRandomPlacement\nTitleFont "fixed"\nResizeFont "fixed"\nMenuFont "fixed"\nIconFont "fixed"\nIconManagerFont "fixed"\n' >"$home/.twmrc"
HOME="$home" twm -f "$home/.twmrc" >/dev/null 2>&1 &
twm_pid=$!
sleep 0.5

# Only the source tree's app-defaults reach the programs.
export HOME="$home"
export XFILESEARCHPATH="$top/appdefaults/%N%C:$top/appdefaults/%N"
unset XUSERFILESEARCHPATH XAPPLRESDIR XENVIRONMENT

# bead_centre WINDOW DECK RAIL SLOT: "x y" of a bead in the abacus window,
# from the widget's layout for the window's size and the default bead
# groups (12 rails, 2 + 2 slots above, 5 + 2 below).
bead_centre() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  "$build/tests/install/BeadCentre" "$WIDTH" "$HEIGHT" 12 4 7 "$2" "$3" "$4"
}

# shot PROGRAM FILE [OPTIONS...]
shot() {
  local program=$1 file=$2 binary shell abacus pid
  shift 2
  binary="$build/$program/$program"
  if [ ! -x "$binary" ]; then
    echo "No $program in this build: doc/$file not made" >&2
    return 0
  fi
  # Started by its bare name, so the title reads "tallyrod =2026".
  (exec -a "$program" "$binary" -name shot -title "$program" -geometry +40+40 -delay 0 "$@") &
  pid=$!
  shell=""
  for _ in $(seq 100); do
    shell=$(xdotool search --onlyvisible --classname '^shot$' 2>/dev/null | head -1) || true
    [ -n "$shell" ] && break
    sleep 0.1
  done
  [ -n "$shell" ] || { echo "$program showed no window" >&2; kill "$pid"; return 1; }
  sleep 0.5
  abacus=$("$build/tests/install/EditresTree" "$shell" | awk '$1 == "abacus" { print $3; exit }')
  # 2026: rail 3 two beads below, rail 1 two below, rail 0 one above and one below.
  for move in "3 lower 4" "1 lower 4" "0 upper 3" "0 lower 3"; do
    set -- $move
    # shellcheck disable=SC2046 # the centre is two words, x and y
    xdotool mousemove --window "$abacus" $(bead_centre "$abacus" "$2" "$1" "$3") click 1
    sleep 0.2
  done
  xdotool mousemove 1000 900
  sleep 0.5
  import -window "$shell" -frame "$top/doc/$file"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "doc/$file"
}

shot tallyrod tallyrod.png
shot tallyrod tallyrod-color.png -xrm '*customization: -color'
shot tallyrodm tallyrodm.png
