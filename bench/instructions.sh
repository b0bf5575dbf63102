#!/usr/bin/env bash
# Counts the user-space instructions a program spends on a repaint, whatever
# the load: the probe's CPU measurement run twice under callgrind, with 100
# and with 400 exposures, and the difference of the two totals divided by
# 300 (start-up and exit cancel out).
#
#   bench/instructions.sh BUILD LABEL PROGRAM [ARGS...]
#
# BUILD is a build directory with the probe and refpaint (build-bench after
# bench/run.sh); needs valgrind and an X display ($DISPLAY).  Prints
# "LABEL instructions_per_repaint N".
set -euo pipefail
[ $# -ge 3 ] || { sed -n '2,/^set -e/p' "$0" | sed 's/^# \{0,1\}//; /^set -e/d' >&2; exit 1; }
build=$1 label=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The probe ends its programs with SIGTERM; callgrind writes its counts only
# when the program exits, so the program is given an exit on SIGTERM.
cat >"$work/term.c" <<'EOF'
#include <signal.h>
#include <unistd.h>
static void End(int signal) { (void)signal; _exit(0); }
__attribute__((constructor)) static void Install(void) { signal(SIGTERM, End); }
EOF
cc -shared -fPIC -O2 -o "$work/term.so" "$work/term.c"

total() { # EXPOSURES PROGRAM [ARGS...]: callgrind's total for a run with that many exposures
  local n=$1
  shift
  "$build/bench/probe" cpu -n "$n" -rounds 0 -- -label "$label" env LD_PRELOAD="$work/term.so" \
    valgrind -q --tool=callgrind --callgrind-out-file="$work/out.$n" "$@" -geometry +0+0 --- \
    -label refpaint "$build/bench/refpaint" -geometry 400x200+500+0 >/dev/null
  awk '/^(summary|totals):/ { print $2; exit }' "$work/out.$n"
}
few=$(total 100 "$@")
many=$(total 400 "$@")
echo "$label instructions_per_repaint $(((many - few) / 300))"
