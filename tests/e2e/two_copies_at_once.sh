#!/usr/bin/env bash
# Two copies started together on one home (a launcher clicked twice): the copy started first has
# no window yet while its start-up measures the processor's clock, yet the other finds it, says
# that one is already running and exits with 0; the one left goes on.
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"
demo_home "$home/demo"
# The real clock, on a window that shows nothing: the measurement takes real time.
export QV_HOME=$home/demo SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

"$game" 2>first.err &
first=$!
"$game" 2>second.err &
second=$!
running=$first

said() { [ "$(cat "$1")" = 'Game: Quorvel Rally is already running' ]; }
for _ in $(seq 1 200); do
    kill -0 "$first" 2>/dev/null && kill -0 "$second" 2>/dev/null || break
    sleep 0.1
done
if ! kill -0 "$second" 2>/dev/null; then
    wait "$second" || { echo "the second copy exited with $?"; cat second.err; exit 1; }
    said second.err || { echo "the second copy did not say that one is running:"; cat second.err; exit 1; }
elif ! kill -0 "$first" 2>/dev/null; then
    running=$second
    wait "$first" || { echo "the first copy exited with $?"; cat first.err; exit 1; }
    said first.err || { echo "the first copy did not say that one is running:"; cat first.err; exit 1; }
else
    kill -KILL "$second"
    echo "both copies run at once"; exit 1
fi
kill -0 "$running" 2>/dev/null || { echo "the copy left did not go on"; exit 1; }
