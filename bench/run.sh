#!/usr/bin/env bash
# Runs every benchmark of tallyrod side by side with its yardsticks and
# peers, and prints the table of figures with their ratios and goals.
#
#   bench/run.sh [--quick]
#
# Builds in build-bench/ (Release), starts private Xvfb servers, alternates
# the compared programs and repeats every measurement; medians and ratios
# come from this one run.  Writes to bench/out/: raw.txt (every sample),
# stats.txt (median, min, max per figure), counter.csv (Google Benchmark),
# table.txt (what is printed) and repaint.png (repaint cost against rails).
# --quick repeats less, for a look in a minute or two.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")
"$top/scripts/deps.sh" bench

quick=0
[ "${1:-}" = "--quick" ] && quick=1
rounds() { if [ $quick = 1 ]; then echo "$2"; else echo "$1"; fi; }

build=${BENCH_BUILD:-$top/build-bench}
out=${BENCH_OUT:-$here/out}
mkdir -p "$out"
raw=$out/raw.txt
: >"$raw"

echo "== building in $build" >&2
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLYROD_TESTS=OFF >/dev/null
targets=(tallyrod probe refpaint barext counter_bench)
have_motif=0
if cmake --build "$build" --target help | grep '^\.\.\. tallyrodm$' >/dev/null; then
  targets+=(tallyrodm baremotif)
  have_motif=1
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
probe=$build/bench/probe
tallyrod=$build/tallyrod/tallyrod
tallyrodm=$build/tallyrodm/tallyrodm

# Private X servers: a usual screen, and one wide enough for 1,000 rails of 32 pixels.
declare -A server_pid server_size
start_server() { # SIZE VAR: starts Xvfb with screen SIZE and puts its display into VAR
  local dir fifo number
  dir=$(mktemp -d)
  fifo=$dir/displayfd
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  server_pid[$2]=$!
  server_size[$2]=$1
  read -r -t 20 number <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
  rm -rf "$dir"
  printf -v "$2" ':%s' "$number"
}
stop_servers() {
  for pid in "${server_pid[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
}
trap stop_servers EXIT
start_server 1280x1024x24 plain
start_server 32100x520x24 wide

# run_probe SERVER SECTION MODE ARGS...: one run of the probe on the server
# named (plain or wide), its samples filed under SECTION with the number of
# the round ($round) after them.  A server that has stopped answering is
# replaced and the run tried once more.
round=0
run_probe() {
  local server=$1 section=$2 try
  shift 2
  for try in 1 2; do
    if DISPLAY=${!server} "$probe" "$@" >"$out/probe.out"; then
      sed "s/^/$section /; s/\$/ $round/" "$out/probe.out" >>"$raw"
      return 0
    fi
    timeout 5 xdpyinfo -display "${!server}" >/dev/null 2>&1 && break
    echo "the X server ${!server} stopped answering: starting another" >&2
    kill -9 "${server_pid[$server]}" 2>/dev/null || true
    wait "${server_pid[$server]}" 2>/dev/null || true
    start_server "${server_size[$server]}" "$server"
  done
  echo "probe failed: $*" >&2
}

machine="$(uname -srm), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), $(free -g | awk '/Mem:/ {print $2}') GiB, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "machine $machine" >"$out/machine.txt"

# ---- 1, 2: start-up, round trips and memory ----
startup=("$tallyrod" /usr/bin/xlogo /usr/bin/xeyes "$build/bench/barext")
[ $have_motif = 1 ] && startup+=("$tallyrodm" "$build/bench/baremotif")
n=${#startup[@]}
runs=$(rounds 15 3)
echo "== start-up: $runs rounds of ${n} programs" >&2
for ((round = 0; round < runs; round++)); do
  for ((k = 0; k < n; k++)); do
    run_probe plain startup startup -- "${startup[(k + round) % n]}"
  done
done
echo "== start-up at 1,000,000 rails, and with colour names" >&2
for ((round = 0; round < $(rounds 5 2); round++)); do
  run_probe plain startup1m startup -- -label tallyrod-12 "$tallyrod"
  run_probe plain startup1m startup -- -label tallyrod-1m "$tallyrod" -bars 1000000
  run_probe plain startup1m startup -- -label tallyrod-4colours "$tallyrod" \
    -fg navy -bg ivory -bead firebrick -bd gold
  run_probe plain startup1m startup -- -label barext-1colour "$build/bench/barext" -bg ivory
done

moves=$(rounds 1000,10000,30000 200,2000,6000)
echo "== memory: read after $moves moves" >&2
for ((round = 0; round < $(rounds 3 1); round++)); do
  for ((k = 0; k < n; k++)); do
    program=${startup[(k + round) % n]}
    case $program in
      */tallyrod | */tallyrodm) run_probe plain memory memory -moves "$moves" -- "$program" -delay 0 ;;
      *) run_probe plain memory memory -moves "${moves%,*}" -- "$program" ;;
    esac
  done
done

# ---- 3, 6: repaint against the raw-Xlib reference, and its requests ----
echo "== repaint" >&2
for bars in 12 30 100 300 1000; do
  width=$((8 + 32 * bars))
  [ "$bars" = 12 ] && width=400
  batch=$((1200 / bars))
  [ $batch -lt 4 ] && batch=4
  run_probe wide "repaint$bars" repaint -n "$batch" -rounds "$(rounds 15 3)" -- \
    "$tallyrod" -bars "$bars" -geometry "${width}x200+0+0" --- \
    "$build/bench/refpaint" -bars "$bars" -geometry "${width}x200+0+260"
done

# The same counts from a proxy's transcript, as a check on the recording:
# xtrace between tallyrod and the server, at 1,000 rails and at start-up.
free_display() { # a display number that no server and no proxy holds
  local n=200
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  echo ":$n"
}
echo "== xtrace cross-check" >&2
trace=$out/xtrace-repaint.txt
proxy=$(free_display)
DISPLAY=$wide "$probe" repaint -n 1 -rounds 2 -- -label tallyrod xtrace -n -d "$wide" -D "$proxy" -o "$trace" \
  "$tallyrod" -display "$proxy" -bars 1000 -geometry 32008x200+0+0 >/dev/null || echo "xtrace run failed" >&2
awk '/ChangeProperty/ && /WM_NAME/ { if (n) print "xtrace1000 tallyrod prims_per_repaint", n; n = 0 }
     /Poly(Fill)?(Rectangle|Arc) / { s = $0; n += gsub(/\{x=/, "", s) }' "$trace" | tail -n +2 >>"$raw"
trace=$out/xtrace-startup.txt
proxy=$(free_display)
DISPLAY=$plain "$probe" startup -- -label tallyrod xtrace -n -d "$plain" -D "$proxy" -o "$trace" \
  "$tallyrod" -display "$proxy" >/dev/null || echo "xtrace run failed" >&2
awk '/Event Expose/ { exit } /Reply to/ { n++ } END { print "xtracestartup tallyrod roundtrips_expose", n + 0 }' "$trace" >>"$raw"

# ---- 4, 6: animation timing and the requests of a move ----
echo "== moves" >&2
run_probe plain move_d100_s2 move -n "$(rounds 20 5)" -delay 100 -- "$tallyrod"
run_probe plain move_d100_s5 move -n "$(rounds 10 3)" -delay 100 -spaces 5 -- "$tallyrod" -spaces 5
run_probe plain move_d0_s2 move -n "$(rounds 40 10)" -delay 0 -- "$tallyrod" -delay 0

# ---- 5: the counter ----
echo "== counter micro-benchmarks" >&2
DISPLAY=$plain "$build/bench/counter_bench" --benchmark_format=csv \
  --benchmark_min_time="$(rounds 0.2 0.02)" >"$out/counter.csv" 2>/dev/null

"$here/report.sh" "$out" | tee "$out/table.txt"
