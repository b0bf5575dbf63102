#!/usr/bin/env bash
# Turns the samples of a benchmark run (bench/run.sh) into the table of
# figures, ratios and goals, and draws the repaint plot.
#
#   bench/report.sh OUTDIR
#
# Reads OUTDIR/raw.txt ("section program metric value" a line),
# OUTDIR/counter.csv and OUTDIR/machine.txt; writes OUTDIR/stats.txt and
# OUTDIR/repaint.png and prints the table.
set -euo pipefail
out=$1
raw=$out/raw.txt

# The one median routine: sorts x[1..n] in place (so that x[1] and x[n] are
# then the least and the greatest) and returns the median.
median_awk='
  function median(x, n,   i, j, v) {
    for (i = 2; i <= n; i++) { v = x[i]; j = i - 1; while (j > 0 && x[j] > v) { x[j + 1] = x[j]; j-- } x[j + 1] = v }
    return n % 2 ? x[(n + 1) / 2] : (x[n / 2] + x[n / 2 + 1]) / 2
  }'

# median, min, max and count of every (section, program, metric)
awk "$median_awk"'
  { key = $1 " " $2 " " $3; n[key]++; v[key, n[key]] = $4 }
  END {
    for (key in n) {
      m = n[key]
      split("", a)
      for (i = 1; i <= m; i++) a[i] = v[key, i]
      med = median(a, m)
      print key, med, a[1], a[m], m
    }
  }' "$raw" | sort >"$out/stats.txt"

declare -A med lo hi
while read -r section program metric m a b _; do
  med["$section $program $metric"]=$m
  lo["$section $program $metric"]=$a
  hi["$section $program $metric"]=$b
done <"$out/stats.txt"

calc() { awk "BEGIN { printf \"%.${2:-2}f\", $1 }"; }
has() { [ -n "${med[$1]:-}" ]; }
fig() { # KEY [DIGITS]: median (min-max)
  if has "$1"; then
    printf '%s (%s-%s)' "$(calc "${med[$1]}" "${2:-2}")" "$(calc "${lo[$1]}" "${2:-2}")" "$(calc "${hi[$1]}" "${2:-2}")"
  else
    printf 'not measured'
  fi
}
verdict() { if awk "BEGIN { exit !($1) }"; then echo met; else echo "NOT MET"; fi; }

row() { printf '%-44s %-28s %-26s %s\n' "$1" "$2" "$3" "$4"; }
# paired KEY_A KEY_B: median over the rounds of A / B within each round
# (both keys "section program metric"), or nothing when no round has both.
paired() {
  awk -v a="$1" -v b="$2" "$median_awk"'
    { key = $1 " " $2 " " $3 }
    key == a { A[$5] = $4 } key == b { B[$5] = $4 }
    END {
      for (r in A) if ((r in B) && B[r] != 0) x[++n] = A[r] / B[r]
      if (n) printf "%.2f", median(x, n)
    }' "$raw"
}
# compare LABEL KEY_A KEY_B GOAL_OP GOAL [DIGITS]: figure A, ratio A/B paired
# by round (of medians where the two were not run in the same rounds), goal
# and verdict
compare() {
  local label=$1 a=$2 b=$3 op=$4 goal=$5 digits=${6:-2}
  if has "$a" && has "$b"; then
    local ratio
    ratio=$(paired "$a" "$b")
    [ -n "$ratio" ] || ratio=$(calc "${med[$a]} / ${med[$b]}" 2)
    row "$label" "$(fig "$a" "$digits")" "ratio ${ratio} (goal $op $goal)" "$(verdict "$ratio $op $goal")"
  else
    row "$label" "not measured" "" ""
  fi
}
# bound LABEL KEY OP GOAL [DIGITS]: a figure against an absolute goal (only where the goal is one)
bound() {
  local label=$1 key=$2 op=$3 goal=$4 digits=${5:-2}
  if has "$key"; then
    row "$label" "$(fig "$key" "$digits")" "goal $op $goal" "$(verdict "${med[$key]} $op $goal")"
  else
    row "$label" "not measured" "" ""
  fi
}
info() { row "$1" "$(fig "$2" "${3:-2}")" "${4:-}" ""; }
# labels SECTION: the programs measured in SECTION, in the order first met
labels() { awk -v s="$1" '$1 == s && !seen[$2]++ { print $2 }' "$raw"; }

cat "$out/machine.txt"
echo "Figures: median (min-max) over the repeats of this run; ratios are medians of the ratios within each round of this run."
echo

echo "1. Start-up (ms from exec), round trips before the first exposure"
for p in $(labels startup); do
  info "  $p: exec -> window mapped" "startup $p map_ms"
  info "  $p: exec -> first exposure answered" "startup $p shown_ms"
  has "startup $p title_ms" && info "  $p: exec -> title with the value seen" "startup $p title_ms"
  info "  $p: round trips before first Expose" "startup $p roundtrips_expose" 0
  info "  $p: round trips until answered" "startup $p roundtrips_shown" 0
done
compare "  tallyrod / barext, answered" "startup tallyrod shown_ms" "startup barext shown_ms" "<=" 1.3
compare "  tallyrod / barext, mapped" "startup tallyrod map_ms" "startup barext map_ms" "<=" 1.3
compare "  tallyrod / barext, round trips" "startup tallyrod roundtrips_expose" "startup barext roundtrips_expose" "<=" 1.3 0
compare "  tallyrod / barext-prescribed, round trips until answered" "startup tallyrod roundtrips_shown" \
  "startup barext-prescribed roundtrips_shown" "<" 1 0
# Colour names: barext with one name shows what a name costs any toolkit
# program (one look-up, plus Xlib's colour-management set-up on the first).
if has "startup1m tallyrod-4colours roundtrips_expose" && has "startup1m barext-1colour roundtrips_expose"; then
  info "  barext with 1 colour name: round trips" "startup1m barext-1colour roundtrips_expose" 0
  limit=$(calc "1.3 * (${med[startup1m barext-1colour roundtrips_expose]} - 1) + 4" 1)
  bound "  tallyrod with 4 colour names: round trips" "startup1m tallyrod-4colours roundtrips_expose" "<=" "$limit" 0
fi
compare "  tallyrod / xlogo, answered" "startup tallyrod shown_ms" "startup xlogo shown_ms" "<" 1
compare "  tallyrod / xeyes, answered" "startup tallyrod shown_ms" "startup xeyes shown_ms" "<" 1
compare "  tallyrodm / baremotif, answered" "startup tallyrodm shown_ms" "startup baremotif shown_ms" "<=" 1.1
compare "  tallyrodm / baremotif, mapped" "startup tallyrodm map_ms" "startup baremotif map_ms" "<=" 1.1
echo

echo "2. Memory: peak resident size (KiB)"
for p in $(labels memory); do
  info "  $p: after start-up" "memory $p hwm_start_kb" 0
  # growth is read between the last two readings, past the first moves' warm-up
  last=$(awk -v p="$p" '$1 == "memory" && $2 == p && $3 ~ /^hwm_[0-9]+_kb$/ { sub(/^hwm_/, "", $3); sub(/_kb$/, "", $3); if ($3 > m) m = $3 } END { print m }' "$out/stats.txt")
  first=$(awk -v p="$p" -v last="$last" '$1 == "memory" && $2 == p && $3 ~ /^hwm_[0-9]+_kb$/ { sub(/^hwm_/, "", $3); sub(/_kb$/, "", $3); if ($3 + 0 < last + 0 && $3 + 0 > m + 0) m = $3 } END { print m }' "$out/stats.txt")
  for m in 200 1000 2000 6000 10000 30000; do
    has "memory $p hwm_${m}_kb" && info "  $p: after $m moves" "memory $p hwm_${m}_kb" 0
  done
  case $p in tallyrod*) info "  $p: requests per move (the moves took place)" "memory $p requests_per_move" 1 ;; esac
  case $p in tallyrod*)
    # the growth within each run, median and largest over the runs
    read -r growth most < <(awk -v p="$p" -v a="hwm_${first}_kb" -v b="hwm_${last}_kb" "$median_awk"'
      $1 == "memory" && $2 == p && $3 == a { A[$5] = $4 } $1 == "memory" && $2 == p && $3 == b { B[$5] = $4 }
      END {
        for (r in B) if (r in A) x[++n] = B[r] - A[r]
        if (n) { med = median(x, n); printf "%d %d\n", med, x[n] }
      }' "$raw")
    row "  $p: growth from $first to $last moves" "$growth KiB (largest $most)" "goal 0" "$(verdict "$growth <= 0")" ;;
  esac
done
moved=10000
has "memory barext hwm_10000_kb" || moved=2000
compare "  tallyrod / barext, after start-up" "memory tallyrod hwm_start_kb" "memory barext hwm_start_kb" "<=" 1.15 0
compare "  tallyrod / barext, after the moves" "memory tallyrod hwm_${moved}_kb" "memory barext hwm_${moved}_kb" "<=" 1.15 0
compare "  tallyrodm / baremotif, after start-up" "memory tallyrodm hwm_start_kb" "memory baremotif hwm_start_kb" "<=" 1.1 0
compare "  tallyrodm / baremotif, after the moves" "memory tallyrodm hwm_${moved}_kb" "memory baremotif hwm_${moved}_kb" "<=" 1.1 0
echo

echo "3. Repaint: full repaints per second, exposures from a second client"
: >"$out/repaint.dat"
for bars in 12 30 100 300 1000; do
  s=repaint$bars
  has "$s tallyrod repaints_per_s" || continue
  info "  $bars rails: refpaint" "$s refpaint repaints_per_s" 1
  info "  $bars rails: tallyrod" "$s tallyrod repaints_per_s" 1
  bound "  $bars rails: tallyrod / refpaint, paired by round" "$s tallyrod paired_ratio" ">=" 0.9
  beads=$((7 * bars))
  t=$(calc "1000000 / ${med[$s tallyrod repaints_per_s]} / $beads" 3)
  r=$(calc "1000000 / ${med[$s refpaint repaints_per_s]} / $beads" 3)
  row "  $bars rails: us per bead, tallyrod / refpaint" "$t / $r" "" ""
  echo "$bars $(calc "1000 / ${med[$s tallyrod repaints_per_s]}" 4) $(calc "1000 / ${med[$s refpaint repaints_per_s]}" 4) $t $r" >>"$out/repaint.dat"
done
if has "repaint100 tallyrod repaints_per_s" && has "repaint1000 tallyrod repaints_per_s"; then
  flat=$(calc "(${med[repaint100 tallyrod repaints_per_s]} * 100) / (${med[repaint1000 tallyrod repaints_per_s]} * 1000)" 2)
  row "  cost per bead, 1000 rails / 100 rails" "$flat" "goal <= 1.25 (flat)" "$(verdict "$flat <= 1.25")"
fi
echo

echo "4. Animation: button release -> final report (ms)"
info "  delay 100, spaces 2: release -> report" "move_d100_s2 tallyrod move_ms" 3 "prescribed 100 (1 pause)"
bound "  delay 100, spaces 2: beyond the pauses, per step" "move_d100_s2 tallyrod beyond_per_step_ms" "<" 1 3
bound "  delay 100, spaces 2: pause - delay (server clock)" "move_d100_s2 tallyrod pause_error_ms" "<=" 1 1
info "  delay 100, spaces 5: release -> report" "move_d100_s5 tallyrod move_ms" 3 "prescribed 400 (4 pauses)"
bound "  delay 100, spaces 5: beyond the pauses, per step" "move_d100_s5 tallyrod beyond_per_step_ms" "<" 1 3
bound "  delay 100, spaces 5: pause - delay (server clock)" "move_d100_s5 tallyrod pause_error_ms" "<=" 1 1
info "  delay 0, spaces 2: release -> report" "move_d0_s2 tallyrod move_ms" 3 "prescribed 0"
csv=$out/counter.csv
sleep_over() { awk -F, -v name="\"BM_SleepMilliseconds/$1/min_time:0.500/real_time\"" '$1 == name { printf "%.3f", $3 - '"$1"' }' "$csv"; }
if [ -s "$csv" ]; then
  for d in 1 10 100; do
    over=$(sleep_over $d)
    [ -n "$over" ] && row "  SleepMilliseconds($d) beyond $d ms" "$over" "goal <= 1" "$(verdict "$over <= 1")"
  done
fi
echo

echo "5. Scale of the counter (ns per call; Google Benchmark, BigO fit)"
if [ -s "$csv" ]; then
  for b in AddSubtractOneDigit AddCarryAllDigits CounterIsZeroAtZero CounterIsZeroNonZero ReportValueZero ReportValueFull; do
    small=$(awk -F, -v n="\"BM_$b/12\"" '$1 == n { printf "%.1f", $3 }' "$csv")
    big=$(awk -F, -v n="\"BM_$b/1000000\"" '$1 == n { printf "%.1f", $3 }' "$csv")
    fit=$(awk -F, -v n="\"BM_${b}_BigO\"" '$1 == n { printf "%.3f %s", $3, $5 }' "$csv")
    rms=$(awk -F, -v n="\"BM_${b}_RMS\"" '$1 == n { printf "%.0f%%", $3 * 100 }' "$csv")
    [ -n "$small" ] && row "  $b" "12: $small  1e6: $big" "fit ${fit} RMS $rms" ""
  done
  row "  (AddSubtractOneDigit touches 2 digits, AddCarryAllDigits 2 x (bars + 1); the others scan all)" "" "" ""
fi
compare "  start-up at 1,000,000 rails / 12 rails" "startup1m tallyrod-1m shown_ms" "startup1m tallyrod-12 shown_ms" "<" 10
bound "  start-up at 1,000,000 rails (ms)" "startup1m tallyrod-1m shown_ms" "<" 1000
compare "  peak memory at 1,000,000 rails (KiB) / 12" "startup1m tallyrod-1m hwm_kb" "startup1m tallyrod-12 hwm_kb" ">" 0 0
echo

echo "6. Request economy (from the protocol, RECORD extension)"
for bars in 12 100 1000; do
  s=repaint$bars
  has "$s tallyrod prims_per_repaint" || continue
  prescribed=$((2 * (4 + bars) + 7 * bars * 6))
  compare "  $bars rails, repaint: drawing calls" "$s tallyrod prims_per_repaint" "$s refpaint prims_per_repaint" "<=" 1 0
  row "    prescribed drawing calls + report" "$prescribed + 1" "" ""
  compare "  $bars rails, repaint: requests" "$s tallyrod requests_per_repaint" "$s refpaint requests_per_repaint" "<=" 1 0
  compare "  $bars rails, repaint: bytes" "$s tallyrod bytes_per_repaint" "$s refpaint bytes_per_repaint" "<=" 1 0
  bound "  $bars rails, repaint: round trips" "$s tallyrod replies_per_repaint" "<=" 0 0
done
info "  1000 rails, repaint: drawing calls by xtrace" "xtrace1000 tallyrod prims_per_repaint" 0
info "  tallyrod round trips before first Expose by xtrace" "xtracestartup tallyrod roundtrips_expose" 0
bound "  move (1 bead, 2 steps): drawing calls, prescribed 30" "move_d0_s2 tallyrod prims_per_move" "<=" 30 0
info "  move: requests, bytes (report included)" "move_d0_s2 tallyrod requests_per_move" 0 "bytes $(fig "move_d0_s2 tallyrod bytes_per_move" 0)"
bound "  move: round trips" "move_d0_s2 tallyrod replies_per_move" "<=" 0 0

echo

echo "7. Client CPU per repaint against the raw-Xlib reference (same rounds; kernel's account, user + system)"
for s in cpu1 cpu10 cpu1i cpum1 cpum10 cpum1i; do
  case $s in *1) how="one exposure in flight" ;; *10) how="bursts of 10 exposures" ;; *) how="one exposure after 5 ms idle" ;; esac
  for p in $(labels $s); do
    has "$s $p cpu_us_per_repaint" || continue
    info "  $how, $p: us per repaint" "$s $p cpu_us_per_repaint" 1
    info "  $how, $p: context switches per repaint" "$s $p switches_per_repaint" 2
    has "$s $p faults_per_repaint" && info "  $how, $p: page faults per repaint" "$s $p faults_per_repaint" 2
    has "$s $p syscalls_per_repaint" && info "  $how, $p: system calls per repaint" "$s $p syscalls_per_repaint" 1
    case $s in
      *i) has "$s $p cpu_ratio" && info "  $how, $p / refpaint, paired by round" "$s $p cpu_ratio" 2 ;;
      *) has "$s $p cpu_ratio" && bound "  $how, $p / refpaint, paired by round" "$s $p cpu_ratio" "<=" 1.15 ;;
    esac
  done
done
echo

echo "8. A move (1 bead, 2 steps, delay 0): client CPU from the press to the report"
for p in $(labels move_d0_s2); do
  has "move_d0_s2 $p cpu_us_per_move" || continue
  info "  $p: us per move" "move_d0_s2 $p cpu_us_per_move" 1
  info "  $p: context switches per move" "move_d0_s2 $p switches_per_move" 2
  has "move_d0_s2 $p syscalls_per_move" && info "  $p: system calls per move" "move_d0_s2 $p syscalls_per_move" 1
  info "  $p: requests per move" "move_d0_s2 $p requests_per_move" 0
done
echo

echo "9. Over a slow link (a proxy delaying each direction by D/2): exec -> first value, waits for the server"
for d in 0 20 50; do
  s=slow$d
  for p in $(labels $s); do
    if has "$s $p title_ms"; then
      info "  D = $d ms, $p: exec -> value in the title (ms)" "$s $p title_ms" 0
    else
      info "  D = $d ms, $p: exec -> first exposure answered (ms)" "$s $p shown_ms" 0
    fi
    info "  D = $d ms, $p: replies until then" "$s $p roundtrips_shown" 0
    has "$s $p waits_shown" && info "  D = $d ms, $p: waits until then" "$s $p waits_shown" 0
  done
  for p in $(labels $s); do
    case $p in
      tallyrodm*) yard=baremotif op="<=" ;;
      tallyrod*) yard=barext-prescribed op="<" ;;
      *) continue ;;
    esac
    has "$s $yard waits_shown" && has "$s $p waits_shown" &&
      row "  D = $d ms, $p waits against $yard" \
        "$(calc "${med[$s $p waits_shown]}" 0) vs $(calc "${med[$s $yard waits_shown]}" 0)" \
        "goal $op" "$(verdict "${med[$s $p waits_shown]} $op ${med[$s $yard waits_shown]}")"
  done
done
echo

# The programs of the other builds (run.sh --with) against this tree's, paired by round.
variants=$(awk '$2 ~ /^tallyrodm?-/ && $2 !~ /^tallyrod-(12|1m|4colours)$/ && !seen[$2]++ { print $2 }' "$raw")
if [ -n "$variants" ]; then
  echo "10. Other builds against this tree's (ratio other / this tree, paired by round)"
  for v in $variants; do
    base=${v%%-*}
    for key in "startup map_ms" "startup title_ms" "startup shown_ms" "startup roundtrips_shown" \
      "cpu1 cpu_us_per_repaint" "cpu10 cpu_us_per_repaint" "cpu1i cpu_us_per_repaint" \
      "cpum1 cpu_us_per_repaint" "cpum10 cpu_us_per_repaint" "cpum1i cpu_us_per_repaint" \
      "move_d0_s2 cpu_us_per_move" "slow50 waits_shown" "slow50 shown_ms" "slow50 title_ms"; do
      read -r s m <<<"$key"
      has "$s $v $m" && has "$s $base $m" &&
        row "  $s $m: $v / $base" "$(fig "$s $v $m") / $(fig "$s $base $m")" "ratio $(paired "$s $v $m" "$s $base $m")" ""
    done
  done
fi

# The plot: repaint cost against rails.
if [ -s "$out/repaint.dat" ] && command -v gnuplot >/dev/null; then
  gnuplot <<EOF
set terminal png size 900,420
set output "$out/repaint.png"
set multiplot layout 1,2 title "Repaint cost against rails (median of the run)"
set logscale xy
set xlabel "rails"
set grid
set key top left
set ylabel "ms per full repaint"
plot "$out/repaint.dat" using 1:2 with linespoints title "tallyrod", "" using 1:3 with linespoints title "refpaint (raw Xlib)"
unset logscale y
set yrange [0:*]
set ylabel "us per bead"
set key top right
plot "$out/repaint.dat" using 1:4 with linespoints title "tallyrod", "" using 1:5 with linespoints title "refpaint (raw Xlib)"
unset multiplot
EOF
fi
