#!/usr/bin/env bash
# Builds and starts tallyrod (or, with the first word tallyrodm, tallyrodm)
# with the options given.  Without a display it runs the program on a
# private Xvfb, saves a screenshot of its window and says where it is.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" run

program=tallyrod
case "${1:-}" in tallyrod | tallyrodm) program=$1; shift ;; esac

cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTALLYROD_TESTS=OFF -DTALLYROD_BENCH=OFF >/dev/null
cmake --build "$top/build" -j"$(nproc)" --target "$program" >/dev/null
binary="$top/build/$program/$program"
# The resource files of the source tree, so that "-xrm '*customization: -color'" works from it.
export XFILESEARCHPATH="${XFILESEARCHPATH:-$top/appdefaults/%N%C:$top/appdefaults/%N}"

if [ -n "${DISPLAY:-}" ]; then
  exec "$binary" "$@"
fi

. "$top/scripts/xvfb.sh"
trap stop_xvfb EXIT
start_xvfb
"$binary" "$@" &
pid=$!
# The toolkit sets no _NET_WM_PID; on this private server the program's only
# visible top-level window of class Abacus is its shell.
window=""
for _ in $(seq 100); do
  window=$(xdotool search --onlyvisible --class Abacus 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || { wait "$pid"; exit $?; }
  sleep 0.1
done
[ -n "$window" ] || { echo "$program showed no window" >&2; kill "$pid"; exit 1; }
sleep 0.5
mkdir -p "$top/out"
shot="$top/out/$program.png"
import -window "$window" "$shot"
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
echo "Screenshot of $program: $shot"
