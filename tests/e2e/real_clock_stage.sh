#!/usr/bin/env bash
# A time trial of the first stage on the real clock, with SDL's dummy video and audio drivers in
# place of a desktop: the game ticks run on the timer thread while the main thread draws, as in
# a normal run. The stage is left running through its start (the wait, the count-down and the
# go) and then ended with SIGTERM: the program must shut down normally and print nothing. Built
# with the thread sanitizer, this is the run that shows a data race between the two threads.
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"

demo_home "$home/demo"
log=$home/demo/c/error.txt
QV_HOME=$home/demo QV_LOG=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" 'd:\game\AU\1\AU1.c3d' \
    >out.txt 2>err.txt &
running=$!

# The stage's first tick, then eight seconds: three of waiting, four of count-down, the go.
for _ in $(seq 1 1200); do
    grep -aq 'Setting initial shadow position' "$log" 2>/dev/null && break
    kill -0 "$running" 2>/dev/null || { echo "Game ended before the stage ran"; tail -n 20 err.txt; exit 1; }
    sleep 0.1
done
grep -aq 'Setting initial shadow position' "$log" || { echo "the stage never ticked"; exit 1; }
sleep 8

kill -TERM "$running"
status=0
wait "$running" || status=$?
running=0
[ "$status" -eq 0 ] || { echo "Game exited with $status after SIGTERM"; head -n 60 err.txt; exit 1; }
[ ! -s err.txt ] || { echo "the run wrote to stderr:"; head -n 60 err.txt; exit 1; }
tail -n 2 "$log" | head -n 1 | grep -q '^\* Program finished normally \*' || {
    echo "the log lacks the closing lines"; tail -n 5 "$log"; exit 1
}
