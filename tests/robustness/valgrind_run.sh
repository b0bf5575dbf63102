#!/usr/bin/env bash
# Runs a program under valgrind's memcheck, as the robustness tests start it:
#   valgrind_run.sh -name NAME SUPPRESSIONS PROGRAM [ARGUMENTS...]
# The -name pair (which the tests put first) is handed on to the program.
set -euo pipefail
name_option=$1
name=$2
suppressions=$3
program=$4
shift 4
exec valgrind --error-exitcode=99 --errors-for-leak-kinds=definite --leak-check=full \
  --suppressions="$suppressions" --num-callers=40 --quiet \
  "$program" "$name_option" "$name" "$@"
