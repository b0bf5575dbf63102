#!/usr/bin/env bash
# Builds (in build-run/) and starts tallyrod (or, with the first word
# tallyrodm, tallyrodm) with the options given, under its own name so that the title reads
# "tallyrod =0".  Without a display it runs the program on a private Xvfb
# under twm, saves a screenshot of its window with the title bar and says
# where it is; XVFB_DISPLAY=N chooses that server's display number.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" run

program=tallyrod
case "${1:-}" in tallyrod | tallyrodm) program=$1; shift ;; esac

# A build directory of its own, without the tests and the benchmarks, so
# that the settings of build/ stay as the user made them.
cmake -S "$top" -B "$top/build-run" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build "$top/build-run" -j"$(nproc)" --target "$program" >/dev/null
binary="$top/build-run/$program/$program"
# The resource files of the source tree, so that "-xrm '*customization: -color'" works from it.
export XFILESEARCHPATH="${XFILESEARCHPATH:-$top/appdefaults/%N%C:$top/appdefaults/%N}"

if [ -n "${DISPLAY:-}" ]; then
  exec -a "$program" "$binary" "$@"
fi

. "$top/scripts/xvfb.sh"
pid=""
cleanup() {
  local status=$?
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  stop_xvfb
  exit "$status"
}
trap cleanup EXIT
start_xvfb "${XVFB_DISPLAY:-}"
start_twm

(exec -a "$program" "$binary" "$@") &
pid=$!

. "$top/tools/window.sh"
# Once the program has ended, the script ends with the program's status.
ended() {
  kill -0 "$pid" 2>/dev/null && return 0
  wait "$pid" && status=0 || status=$?
  pid=""
  exit "$status"
}

# The toolkit sets no _NET_WM_PID; on this private server the program's only
# visible top-level window of class Abacus is its shell.
window=$(await_window "$pid" --class Abacus) || { ended; echo "$program showed no window" >&2; exit 1; }

await_framed "$pid" "$window" || { ended; echo "twm did not frame the window: the screenshot has no title bar" >&2; }

# tallyrod writes the value into its title at the first exposure.
if [ "$program" = tallyrod ]; then
  titled() { xdotool getwindowname "$window" 2>/dev/null | grep -Eq "^$program =[0-9]+\$"; }
  await "$pid" titled || { ended; echo "the title shows no value: $(xdotool getwindowname "$window")" >&2; }
fi

await_still "$pid" "$window" || { ended; echo "the window kept changing: the screenshot is of one moment" >&2; }

mkdir -p "$top/out"
shot="$top/out/$program.png"
import -window "$window" -frame "$shot"
echo "Screenshot of $program: $shot"
