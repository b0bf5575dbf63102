#!/usr/bin/env bash
# Runs every benchmark of tallyrod side by side with its yardsticks and
# peers, and prints the table of figures with their ratios and goals.
#
#   bench/run.sh [--quick] [--xtrace] [--only SECTIONS] [--programs BUILD] [--with LABEL=BUILD]...
#
# Builds in build-bench/ (Release), starts private Xvfb servers
# (scripts/xvfb.sh), alternates the compared programs and repeats every
# measurement; medians and ratios come from this one run.  Writes to
# bench/out/ (not kept in git): raw.txt (every sample), stats.txt (median,
# min, max per figure), counter.csv (Google Benchmark), table.txt (what is
# printed) and repaint.png (repaint cost against rails).
#
#   --quick    repeats less, for a look in a few minutes
#   --xtrace   also counts the requests of a start-up and of two repaints at
#              1,000 rails through xtrace, as a check on the probe's counts
#   --only     a comma-separated list of the sections to run: startup,
#              memory, repaint, cpu, moves, slowlink, counter (default all)
#   --programs BUILD
#              measures tallyrod and tallyrodm of another build directory in
#              place of this tree's (the measuring clients stay this tree's)
#   --with LABEL=BUILD
#              measures the programs of another build directory too (another
#              revision, or another way of linking), as tallyrod-LABEL and
#              tallyrodm-LABEL, in the same rounds as this tree's
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$here")

quick=0
xtrace=0
only=startup,memory,repaint,cpu,moves,slowlink,counter
programs=""
with_labels=()
with_builds=()
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1 ;;
    --xtrace) xtrace=1 ;;
    --only) only=$2; shift ;;
    --programs) programs=$(cd "$2" && pwd); shift ;;
    --with) with_labels+=("${2%%=*}"); with_builds+=("$(cd "${2#*=}" && pwd)"); shift ;;
    *) sed -n '2,/^set -e/p' "$0" | sed 's/^# \{0,1\}//; /^set -e/d' >&2; exit 1 ;;
  esac
  shift
done
rounds() { if [ $quick = 1 ]; then echo "$2"; else echo "$1"; fi; }
section() { [[ ",$only," == *",$1,"* ]]; }

"$top/scripts/deps.sh" bench

build=${BENCH_BUILD:-$top/build-bench}
out=${BENCH_OUT:-$here/out}
mkdir -p "$out"
raw=$out/raw.txt
: >"$raw"

echo "== building in $build" >&2
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTALLYROD_BENCH=ON >/dev/null
targets=(tallyrod probe refpaint barext slowlink counter_bench)
have_motif=0
if cmake --build "$build" --target help | grep '^\.\.\. tallyrodm$' >/dev/null; then
  targets+=(tallyrodm baremotif)
  have_motif=1
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null
probe=$build/bench/probe
tallyrod=${programs:-$build}/tallyrod/tallyrod
tallyrodm=${programs:-$build}/tallyrodm/tallyrodm

# The programs measured against each other: this tree's, then those of the
# builds given with --with.  Each entry is "label path".
tallyrods=("tallyrod $tallyrod")
tallyrodms=()
[ $have_motif = 1 ] && tallyrodms=("tallyrodm $tallyrodm")
for ((i = 0; i < ${#with_labels[@]}; i++)); do
  tallyrods+=("tallyrod-${with_labels[i]} ${with_builds[i]}/tallyrod/tallyrod")
  [ $have_motif = 1 ] && tallyrodms+=("tallyrodm-${with_labels[i]} ${with_builds[i]}/tallyrodm/tallyrodm")
done

# Private X servers: a usual screen, and one wide enough for 1,000 rails of 32 pixels.
. "$top/scripts/xvfb.sh"
. "$top/tools/window.sh"
declare -A server_pid server_size server_display
start_server() { # SIZE NAME: a server of screen SIZE, known by NAME (plain or wide)
  XVFB_SCREEN=$1 start_xvfb
  server_pid[$2]=$XVFB_PID
  server_size[$2]=$1
  server_display[$2]=$DISPLAY
  XVFB_PID=""
}
link_pid=""
stop_all() {
  [ -n "$link_pid" ] && { kill "$link_pid" 2>/dev/null || true; wait "$link_pid" 2>/dev/null || true; }
  for pid in "${server_pid[@]}"; do end_server "$pid"; done
}
trap stop_all EXIT
start_server 1280x1024x24 plain
if section repaint || [ $xtrace = 1 ]; then start_server 32100x520x24 wide; fi

# run_probe SERVER SECTION MODE ARGS...: one run of the probe on the server
# named (plain or wide), its samples filed under SECTION with the number of
# the round ($round) after them.  A server that has stopped answering is
# replaced and the run tried once more.
round=0
run_probe() {
  local server=$1 section=$2 try
  shift 2
  for try in 1 2; do
    if DISPLAY=${server_display[$server]} "$probe" "$@" >"$out/probe.out"; then
      sed "s/^/$section /; s/\$/ $round/" "$out/probe.out" >>"$raw"
      return 0
    fi
    timeout 5 xdpyinfo -display "${server_display[$server]}" >/dev/null 2>&1 && break
    echo "the X server ${server_display[$server]} stopped answering: starting another" >&2
    kill -9 "${server_pid[$server]}" 2>/dev/null || true
    wait "${server_pid[$server]}" 2>/dev/null || true
    start_server "${server_size[$server]}" "$server"
  done
  echo "probe failed: $*" >&2
}

machine="$(uname -srm), $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), $(free -g | awk '/Mem:/ {print $2}') GiB, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "machine $machine" >"$out/machine.txt"

# The start-up peers, each "label path".
# barext-prescribed is barext with tallyrod's icon, input and grab.
startup=("${tallyrods[@]}" "xlogo /usr/bin/xlogo" "xeyes /usr/bin/xeyes" "barext $build/bench/barext"
  "barext-prescribed $build/bench/barext -prescribed")
[ $have_motif = 1 ] && startup+=("${tallyrodms[@]}" "baremotif $build/bench/baremotif")
n=${#startup[@]}

# ---- 1, 2: start-up, round trips and memory ----
if section startup; then
  runs=$(rounds 15 3)
  echo "== start-up: $runs rounds of ${n} programs" >&2
  for ((round = 0; round < runs; round++)); do
    for ((k = 0; k < n; k++)); do
      read -r label path options <<<"${startup[(k + round) % n]}"
      run_probe plain startup startup -- -label "$label" "$path" ${options:-}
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
fi

if section memory; then
  moves=$(rounds 1000,10000,30000 200,2000,6000)
  echo "== memory: read after $moves moves" >&2
  for ((round = 0; round < $(rounds 3 1); round++)); do
    for ((k = 0; k < n; k++)); do
      read -r label path options <<<"${startup[(k + round) % n]}"
      case $label in
        tallyrod*) run_probe plain memory memory -moves "$moves" -- -label "$label" "$path" -delay 0 ;;
        barext-prescribed) ;;
        *) run_probe plain memory memory -moves "${moves%,*}" -- -label "$label" "$path" ;;
      esac
    done
  done
fi

# ---- 3, 6: repaint against the raw-Xlib reference, and its requests ----
if section repaint; then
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
fi

# ---- 7: client CPU, context switches and system calls per repaint ----
# Each program against the raw-Xlib reference in the same rounds, with one
# exposure in flight and with bursts of 10, each exposure as soon as the
# last repaint is seen; then one at a time after 5 ms of idle, as exposures
# come in use (caches and the processor's idle state are cold by then).
# The reference goes last.
syscalls=0
command -v perf >/dev/null && perf stat -e raw_syscalls:sys_enter true >/dev/null 2>&1 && syscalls=1
cpu_run() { # SECTION EXPOSURES BURST PAUSE GEOMETRY-STEP ENTRIES...: one probe run of the entries and refpaint
  local section=$1 n=$2 burst=$3 pause=$4 step=$5 args=() k=0 label path
  shift 5
  for entry in "$@"; do
    read -r label path <<<"$entry"
    args+=(-label "$label" "$path" -geometry "+0+$((k * step))" ---)
    k=$((k + 1))
  done
  run_probe plain "$section" cpu -n "$n" -rounds "$(rounds 40 3)" -burst "$burst" -pause "$pause" \
    -syscalls $syscalls -- "${args[@]}" -label refpaint "$build/bench/refpaint" -geometry 400x200+500+0
}
if section cpu; then
  echo "== CPU per repaint" >&2
  [ $syscalls = 1 ] || echo "perf cannot count system calls here: CPU and context switches only" >&2
  many=$(rounds 300 100) few=$(rounds 100 30)
  cpu_run cpu1 "$many" 1 0 260 "${tallyrods[@]}"
  cpu_run cpu10 "$many" 10 0 260 "${tallyrods[@]}"
  cpu_run cpu1i "$few" 1 5 260 "${tallyrods[@]}"
  if [ $have_motif = 1 ]; then
    cpu_run cpum1 "$many" 1 0 330 "${tallyrodms[@]}"
    cpu_run cpum10 "$many" 10 0 330 "${tallyrodms[@]}"
    cpu_run cpum1i "$few" 1 5 330 "${tallyrodms[@]}"
  fi
fi

# The same counts from a proxy's transcript, as a check on the recording:
# xtrace between tallyrod and the server, at 1,000 rails and at start-up.
free_display() { # a display number that no server and no proxy holds
  local n=200
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || (: <"/dev/tcp/127.0.0.1/$((6000 + n))") 2>/dev/null; do
    n=$((n + 1))
  done
  echo "$n"
}
if [ $xtrace = 1 ]; then
  echo "== xtrace cross-check" >&2
  trace=$out/xtrace-repaint.txt
  proxy=:$(free_display)
  DISPLAY=${server_display[wide]} "$probe" repaint -n 1 -rounds 2 -- -label tallyrod xtrace -n -d "${server_display[wide]}" \
    -D "$proxy" -o "$trace" "$tallyrod" -display "$proxy" -bars 1000 -geometry 32008x200+0+0 >/dev/null ||
    echo "xtrace run failed" >&2
  awk '/ChangeProperty/ && /WM_NAME/ { if (n) print "xtrace1000 tallyrod prims_per_repaint", n; n = 0 }
       /Poly(Fill)?(Rectangle|Arc) / { s = $0; n += gsub(/\{x=/, "", s) }' "$trace" | tail -n +2 >>"$raw"
  trace=$out/xtrace-startup.txt
  proxy=:$(free_display)
  DISPLAY=${server_display[plain]} "$probe" startup -- -label tallyrod xtrace -n -d "${server_display[plain]}" \
    -D "$proxy" -o "$trace" "$tallyrod" -display "$proxy" >/dev/null || echo "xtrace run failed" >&2
  awk '/Event Expose/ { exit } /Reply to/ { n++ } END { print "xtracestartup tallyrod roundtrips_expose", n + 0 }' \
    "$trace" >>"$raw"
fi

# ---- 4, 6: animation timing, the requests of a move, and its CPU ----
if section moves; then
  echo "== moves" >&2
  run_probe plain move_d100_s2 move -n "$(rounds 20 5)" -delay 100 -- "$tallyrod"
  run_probe plain move_d100_s5 move -n "$(rounds 10 3)" -delay 100 -spaces 5 -- "$tallyrod" -spaces 5
  movers=("${tallyrods[@]}" "${tallyrodms[@]}")
  for ((round = 0; round < $(rounds 5 2); round++)); do
    for ((k = 0; k < ${#movers[@]}; k++)); do
      read -r label path <<<"${movers[(k + round) % ${#movers[@]}]}"
      run_probe plain move_d0_s2 move -n "$(rounds 40 10)" -delay 0 -syscalls $syscalls -- \
        -label "$label" "$path" -delay 0
    done
  done
fi

# ---- 8: over a slow link ----
# The programs reach the plain server through slowlink, a TCP proxy on
# 127.0.0.1 that delays each direction by D/2; the probe watches the server
# directly.  The server itself does not listen on TCP: the proxy connects to
# its Unix socket, as sshd does for ssh -X.
if section slowlink; then
  slow=("${tallyrods[@]}" "xlogo /usr/bin/xlogo" "barext $build/bench/barext"
    "barext-prescribed $build/bench/barext -prescribed")
  [ $have_motif = 1 ] && slow+=("${tallyrodms[@]}" "baremotif $build/bench/baremotif")
  number=$(free_display)
  socket=/tmp/.X11-unix/X${server_display[plain]#:}
  for d in 0 20 50; do
    echo "== slow link, $d ms a round trip" >&2
    "$build/bench/slowlink" -port $((6000 + number)) -to "$socket" -delay "$d" -lifetime 600 >"$out/slowlink.out" &
    link_pid=$!
    await "$link_pid" grep -q listening "$out/slowlink.out" || true
    for ((round = 0; round < $(rounds 5 2); round++)); do
      for ((k = 0; k < ${#slow[@]}; k++)); do
        read -r label path options <<<"${slow[(k + round) % ${#slow[@]}]}"
        run_probe plain "slow$d" startup -link "$d" -client-display "127.0.0.1:$number" -- \
          -label "$label" "$path" ${options:-}
      done
    done
    kill "$link_pid" 2>/dev/null || true
    wait "$link_pid" 2>/dev/null || true
    link_pid=""
  done
fi

# ---- 5: the counter ----
if section counter; then
  echo "== counter micro-benchmarks" >&2
  DISPLAY=${server_display[plain]} "$build/bench/counter_bench" --benchmark_format=csv \
    --benchmark_min_time="$(rounds 0.2 0.02)" >"$out/counter.csv" 2>/dev/null
fi

"$here/report.sh" "$out" | tee "$out/table.txt"
