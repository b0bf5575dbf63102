#!/usr/bin/env bash
# Counts what a start-up costs, whatever the load: the user-space
# instructions from exec until the window is up and the program idle
# (callgrind), and the peak resident memory then (VmHWM, without valgrind),
# of tallyrod beside the bare toolkit program with tallyrod's prescribed
# start-up (barext -prescribed) and of tallyrodm
# beside the bare Motif program (baremotif), in the C locale and under
# LANG=de_DE.UTF-8.
#
#   bench/startup.sh [--runs N] [--programs BUILD]
#
# Builds in build-bench/ (Release) as bench/run.sh does and runs on a private
# Xvfb.  Up and idle: the window is viewable (and tallyrod's title shows its
# value) and the process has used no CPU for 0.3 s; it is then ended with
# SIGTERM, on which a preloaded handler exits at once so that callgrind
# writes its counts.  Memory is the median of N runs (default 5);
# instructions vary by a few thousand between runs, the first run is taken.
# Prints one line a program and locale, with the ratios to the bare program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
runs=5
programs=""
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift ;;
    --programs) programs=$(cd "$2" && pwd); shift ;;
    *) sed -n '2,/^set -e/p' "$0" | sed 's/^# \{0,1\}//; /^set -e/d' >&2; exit 1 ;;
  esac
  shift
done

# valgrind, xdotool and xprop come with the test suite's packages.
"$top/scripts/deps.sh" test
build=${BENCH_BUILD:-$top/build-bench}
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTALLYROD_BENCH=ON >/dev/null
cmake --build "$build" -j6 --target tallyrod tallyrodm barext baremotif >/dev/null
tallyrod=${programs:-$build}/tallyrod/tallyrod
tallyrodm=${programs:-$build}/tallyrodm/tallyrodm

work=$(mktemp -d)
. "$top/scripts/xvfb.sh"
. "$top/tools/window.sh"
trap 'stop_xvfb; rm -rf "$work"' EXIT
start_xvfb

cat >"$work/term.c" <<'EOF'
#include <signal.h>
#include <unistd.h>
static void End(int signal) { (void)signal; _exit(0); }
__attribute__((constructor)) static void Install(void) { signal(SIGTERM, End); }
EOF
cc -shared -fPIC -O2 -o "$work/term.so" "$work/term.c"

cpu() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
# up PID NAME: the window of the program named NAME is viewable (and
# tallyrod's title shows the value), and the process has been idle 0.3 s.
up() {
  local pid=$1 name=$2 window last now still=0
  AWAIT_SECONDS=120 await "$pid" _viewable "$name" || return 1
  window=$_viewable_window
  if [ "$name" = tallyrod ]; then
    AWAIT_SECONDS=120 await "$pid" _titled "$window" || return 1
  fi
  last=$(cpu "$pid")
  while [ $still -lt 3 ]; do
    sleep 0.1
    now=$(cpu "$pid")
    if [ "$now" = "$last" ]; then still=$((still + 1)); else still=0 last=$now; fi
  done
}
_viewable() { _viewable_window=$(xdotool search --onlyvisible --classname "^$1\$" 2>/dev/null | head -1) && [ -n "$_viewable_window" ]; }
_titled() { xprop -id "$1" WM_NAME 2>/dev/null | grep -q '=0"'; }

# start LOCALE NAME PATH [OPTION...]: one start of the program at PATH under
# the resource name NAME, in the locale, under the command words in
# $under (none, or valgrind's); leaves its pid in $started.
under=()
start() {
  local locale=$1 name=$2 path=$3
  shift 3
  env -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LANGUAGE -u XMODIFIERS -u XCOMPOSEFILE LANG="$locale" \
    "${under[@]}" "$path" -name "$name" "$@" &
  started=$!
}
instructions() { # LOCALE NAME PATH [OPTION...]
  local out=$work/callgrind.out
  rm -f "$out"
  under=(env LD_PRELOAD="$work/term.so" valgrind -q --tool=callgrind --callgrind-out-file="$out")
  start "$@"
  under=()
  up "$started" "$2" || { echo "$2 did not come up" >&2; kill "$started"; return 1; }
  kill -TERM "$started"
  wait "$started" || true
  awk '/^(summary|totals):/ { print $2; exit }' "$out"
}
memory() { # LOCALE NAME PATH [OPTION...]: the median peak resident KiB of $runs starts
  local samples=() i
  for ((i = 0; i < runs; i++)); do
    start "$@"
    up "$started" "$2" || { echo "$2 did not come up" >&2; kill "$started"; return 1; }
    samples+=("$(awk '/^VmHWM:/ { print $2 }' "/proc/$started/status")")
    kill -TERM "$started"
    wait "$started" || true
  done
  printf '%s\n' "${samples[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

# Each program beside its bare program: "name path bare barepath [bare option]".
# barext -prescribed does what tallyrod's start-up must do besides the abacus
# (the icon bitmap, keyboard input, the crosshair grab).
pairs=("tallyrod $tallyrod barext-prescribed $build/bench/barext -prescribed")
[ -x "$tallyrodm" ] && pairs+=("tallyrodm $tallyrodm baremotif $build/bench/baremotif")
printf '%-18s %-12s %13s %7s %9s %7s\n' program locale instructions "/ bare" "peak KiB" "/ bare"
for locale in C de_DE.UTF-8; do
  for pair in "${pairs[@]}"; do
    read -r name path bare barepath bareoptions <<<"$pair"
    # shellcheck disable=SC2086
    bi=$(instructions "$locale" "$bare" "$barepath" $bareoptions)
    # shellcheck disable=SC2086
    bm=$(memory "$locale" "$bare" "$barepath" $bareoptions)
    pi=$(instructions "$locale" "$name" "$path")
    pm=$(memory "$locale" "$name" "$path")
    printf '%-18s %-12s %13s %7s %9s %7s\n' "$bare" "$locale" "$bi" 1 "$bm" 1
    printf '%-18s %-12s %13s %7.3f %9s %7.3f\n' "$name" "$locale" "$pi" "$(echo "$pi / $bi" | bc -l)" \
      "$pm" "$(echo "$pm / $bm" | bc -l)"
  done
done
