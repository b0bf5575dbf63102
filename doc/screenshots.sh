#!/usr/bin/env bash
# Makes the README's screenshots in doc/: tallyrod.png (the default look),
# tallyrod-color.png (the customization "-color") and, where Motif is
# built, tallyrodm.png.  Each program runs on a private Xvfb under twm, so
# the title bar shows, and the beads are set to 2026 with the mouse first;
# every step waits for what it can see (the window, its frame, the beads
# drawn and moved, the title) before the next.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" run

# A build directory of its own, as scripts/run.sh has, so that the settings
# of build/ stay as the user made them.
build="$top/build-screenshots"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tallyrod EditresTree BeadCentre WindowColours >/dev/null
cmake --build "$build" -j"$(nproc)" --target tallyrodm >/dev/null 2>&1 || true
tools="$build/tools"

. "$top/scripts/xvfb.sh"
. "$top/tools/window.sh"
home=$(mktemp -d)
cleanup() {
  stop_xvfb
  rm -rf "$home"
}
trap cleanup EXIT
start_xvfb
start_twm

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
  "$tools/BeadCentre" "$WIDTH" "$HEIGHT" 12 4 7 "$2" "$3" "$4"
}

# shot PROGRAM FILE [OPTIONS...]
shot() {
  local program=$1 file=$2 binary shell abacus pid before
  shift 2
  binary="$build/$program/$program"
  if [ ! -x "$binary" ]; then
    echo "No $program in this build: doc/$file not made" >&2
    return 0
  fi
  # Started by its bare name, so the title reads "tallyrod =2026".
  (exec -a "$program" "$binary" -name shot -title "$program" -geometry +40+40 -delay 0 "$@") &
  pid=$!
  shell=$(await_window "$pid" --classname '^shot$') || { echo "$program showed no window" >&2; return 1; }
  await_framed "$pid" "$shell" || { echo "twm did not frame $program" >&2; kill "$pid"; return 1; }
  abacus=$("$tools/EditresTree" "$shell" | awk '$1 == "abacus" { print $3; exit }')
  [ -n "$abacus" ] || { echo "$program: no abacus in its editres tree" >&2; kill "$pid"; return 1; }
  # Drawn: the beads and the frame over the background.
  drawn() { [ "$("$tools/WindowColours" "$abacus" 2>/dev/null | wc -l)" -ge 2 ]; }
  await "$pid" drawn || { echo "$program drew no abacus" >&2; kill "$pid"; return 1; }
  # 2026: rail 3 two beads below, rail 1 two below, rail 0 one above and one below.
  for move in "3 lower 4" "1 lower 4" "0 upper 3" "0 lower 3"; do
    set -- $move
    before=$(window_picture "$abacus")
    # shellcheck disable=SC2046 # the centre is two words, x and y
    xdotool mousemove --window "$abacus" $(bead_centre "$abacus" "$2" "$1" "$3") click 1
    await_change "$pid" "$abacus" "$before" || { echo "$program: no bead moved on rail $1" >&2; kill "$pid"; return 1; }
  done
  if [ "$program" = tallyrod ]; then
    shows_2026() { [ "$(xdotool getwindowname "$shell" 2>/dev/null)" = "tallyrod =2026" ]; }
    await "$pid" shows_2026 || { echo "tallyrod's title: $(xdotool getwindowname "$shell")" >&2; kill "$pid"; return 1; }
  fi
  # The pointer off the window; the shot once nothing changes any more.
  xdotool mousemove 1000 900
  await_still "$pid" "$shell" || echo "$program kept changing: doc/$file is of one moment" >&2
  import -window "$shell" -frame "$top/doc/$file"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "doc/$file"
}

shot tallyrod tallyrod.png
shot tallyrod tallyrod-color.png -xrm '*customization: -color'
shot tallyrodm tallyrodm.png
