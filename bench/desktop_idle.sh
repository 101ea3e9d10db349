#!/usr/bin/env bash
# How much of one host core the desktop program uses when nothing happens and while a BASIC
# program scrolls text: it starts the real program on a virtual X server, lets it settle, and
# reads the process's own CPU time (user + system, from /proc) over a measuring window.
# Figures only; nothing here passes or fails. Not part of the test suite.
#
#   bench/desktop_idle.sh [build/bin/kelvane] [seconds per figure, default 30]
#
# KELVANE_BENCH_DISPLAY picks the virtual display's number (default: a random one),
# KELVANE_BENCH_KHZ the clocks measured (default "1000 9999").
#
# Needs Xvfb (Debian package xvfb) and, for typing the program into the window, xdotool. The
# program runs in a temporary folder with its own kelvane.ini (English, 32 KB, 14 KB BASIC,
# zoom 100 %), first at 1,000 kHz, then at 9,999 kHz. Rows printed:
#   <clock> idle at READY      the prompt with its blinking cursor, nothing typed
#   <clock> BASIC scrolling    10 PRINT "...";I:I=I+1:GOTO 10, running
set -euo pipefail
program=$(realpath "${1:-build/bin/kelvane}")
seconds=${2:-30}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "desktop_idle: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
# A display of its own: KELVANE_BENCH_DISPLAY when set (e.g. 57), else a random one.
display_number=${KELVANE_BENCH_DISPLAY:-$((90 + RANDOM % 100))}
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb ":$display_number" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display_number"
for _ in $(seq 50); do xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
export QT_QPA_PLATFORM=xcb

clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { # utime + stime of a process, in clock ticks
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# kelvane.ini: version 1, English, 32 KB, no flags, the clock, 14 KB BASIC, zoom 100 % x 100 %,
# debugger addresses 0, no tape.
write_settings() {
    local khz=$1
    printf "\\x01\\x01\\x01\\x00\\x$(printf %02x $((khz >> 8)))\\x$(printf %02x $((khz & 255)))\\x01\\x00\\x64\\x00\\x64\\x00\\x00\\x00\\x00\\x00\\x00" \
        >"$work/kelvane.ini"
}

# Prints "<label>: <percent> % of a core" for the running program over the window.
measure() {
    local label=$1 start end
    start=$(cpu_ticks "$app_pid")
    sleep "$seconds"
    end=$(cpu_ticks "$app_pid")
    awk -v l="$label" -v t=$((end - start)) -v hz="$clock_ticks" -v s="$seconds" \
        'BEGIN { printf "%-28s %6.2f %% of a core\n", l ":", 100 * t / hz / s }'
}

for khz in ${KELVANE_BENCH_KHZ:-1000 9999}; do
    write_settings "$khz"
    (cd "$work" && exec "$program") >/dev/null 2>&1 &
    app_pid=$!
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --pid "$app_pid" --onlyvisible --name kelvane 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { echo "desktop_idle: the program's window did not appear" >&2; exit 1; }
    sleep 3 # start-up, the first pictures
    measure "$khz kHz idle at READY"
    # No window manager: focus the window directly; the keys go through the XTEST extension.
    xdotool windowfocus --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window"
    # Lower-case keys give the BASIC's upper-case letters.
    xdotool type --delay 150 '10 print "the quick brown fox";i:i=i+1:goto 10'
    xdotool key Return
    sleep 0.5
    xdotool type --delay 150 'run'
    xdotool key Return
    sleep 3
    measure "$khz kHz BASIC scrolling"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
done
