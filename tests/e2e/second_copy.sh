#!/usr/bin/env bash
# A second copy started while one runs finds the first one's window, says that one is already
# running, exits with 0 at once and leaves the first copy's log alone; the first copy then ends
# normally on SIGTERM.
source "$(dirname "$0")/lib/scratch.bash"
make_bare_home "$home"
export QV_HOME=$home QV_HEADLESS=1 QV_LOG=1

"$game" 2>first.err &
running=$!

lock=$home/.window-Quorvel_Rally-Quorvel_Rally-lock
for _ in $(seq 1 300); do
    if [ -f "$lock" ] && ! flock -n "$lock" true; then
        break
    fi
    kill -0 "$running" 2>/dev/null || { echo "first copy ended early"; cat first.err; exit 1; }
    sleep 0.1
done
flock -n "$lock" true && { echo "first copy never created its window"; exit 1; }

# The first copy goes on logging its start-up after the window is made, until it waits for the
# disc, the last thing it tried being the prompt's font: the second starts once that log is still.
log=$home/c/error.txt
for _ in $(seq 1 300); do
    if grep -q 'cdfont.fon' "$log" 2>/dev/null; then
        cp "$log" before.txt
        sleep 0.3
        cmp -s before.txt "$log" && break
    fi
    sleep 0.1
done
cmp -s before.txt "$log" || { echo "first copy never settled to wait for the disc"; exit 1; }
timeout 20 "$game" 2>second.err || { echo "second copy exited with $?"; cat second.err; exit 1; }
cmp -s before.txt "$log" || { echo "second copy touched the first copy's log"; exit 1; }
[ "$(cat second.err)" = 'Game: Quorvel Rally is already running' ] || {
    echo "second copy did not say that one is running:"; cat second.err; exit 1
}

kill -TERM "$running"
status=0
wait "$running" || status=$?
running=0
[ "$status" -eq 0 ] || { echo "first copy exited with $status after SIGTERM"; exit 1; }
tail -n 2 "$log" | head -n 1 | grep -q '^\* Program finished normally \*' || {
    echo "first copy's log lacks the closing lines"; tail -n 5 "$log"; exit 1
}
