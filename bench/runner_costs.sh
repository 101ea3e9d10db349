#!/usr/bin/env bash
# What kelvane-run's stop conditions cost, in host CPU time (user + system) of whole runs:
# a plain run of N cycles against the same run waiting for a text that never comes, at the
# READY prompt and with a BASIC program printing and scrolling. Then the cycle budget while
# typing: a 1,000-line listing typed with --cycles 2000000, with the exit status, what the
# runner said, and the last line of the screen (how far the typing got).
# Figures only; nothing here passes or fails. Not part of the test suite.
#
#   bench/runner_costs.sh [build/bin/kelvane-run] [cycles, default 300000000]
set -uo pipefail
runner=$(realpath "${1:-build/bin/kelvane-run}")
cycles=${2:-300000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

printf '10 PRINT "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG";I:I=I+1:GOTO 10\nRUN\n' >printing.bas
for i in $(seq 1 1000); do echo "$((i * 10)) PRINT \"LINE $i\";TAB(20);I*2"; done >listing.bas

TIMEFORMAT=%U+%S
seconds() { # the CPU seconds of one run of the runner with the given options
    local t
    t=$({ time "$runner" "$@" >/dev/null 2>&1; } 2>&1)
    awk -v t="$t" 'BEGIN { split(t, p, "+"); printf "%.3f", p[1] + p[2] }'
}
row() { # label, then the two runs' options separated by --
    local label=$1
    shift
    local plain=() waiting=()
    while [ "$1" != "--" ]; do plain+=("$1"); shift; done
    shift
    waiting=("$@")
    local a b
    a=$(seconds "${plain[@]}")
    b=$(seconds "${waiting[@]}")
    awk -v l="$label" -v a="$a" -v b="$b" \
        'BEGIN { printf "%-34s plain %7.3f s  --until-text %7.3f s  ratio %5.2f\n", l ":", a, b, (a > 0 ? b / a : 0) }'
}

row "READY prompt, $cycles cycles" --cycles "$cycles" -- \
    --cycles "$cycles" --until-text "NEVER SHOWN"
row "BASIC printing, $cycles cycles" --cycles "$cycles" --type printing.bas -- \
    --cycles "$cycles" --type printing.bas --until-text "NEVER SHOWN"

echo "--cycles 2000000 --type listing.bas (1,000 lines):"
t=$({ time "$runner" --cycles 2000000 --type listing.bas --screen >screen.txt 2>said.txt; echo "status $?" >status.txt; } 2>&1)
echo "  host CPU: $(awk -v t="$t" 'BEGIN { split(t, p, "+"); printf "%.3f s", p[1] + p[2] }'), exit $(cat status.txt)"
sed 's/^/  said: /' said.txt
echo "  last screen line: $(grep -v '^ *$' screen.txt | tail -1)"
