#!/usr/bin/env bash
# The network staging menu's chat typed as fast as a window system's typing tool types: a host on
# 127.0.0.1, reached through the menus with taps of 10 ms, each shorter than the front end's
# tick, opens the chat with Tab and types HELLO HOST at 51 ms a key, each key down for 25 ms, so
# that the second L goes down 26 ms after the first is let go. Return says the line and Tab
# closes the chat: the chat box shows the host's line with both L's. Nothing is sent beyond the
# loopback address.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"

demo_home "$home/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg players=4 name=HOST

# Virtual keys: 9 Tab, 13 Return, 39 right; letters and the space are their capitals' codes.
t=2600
tap() { echo "$t key $1 down"; echo "$((t + 10)) key $1 up"; t=$((t + ${2:-250})); }
type_fast() {
    for ((i = 0; i < ${#1}; ++i)); do
        echo "$t key $(printf '%d' "'${1:i:1}") down"; echo "$((t + 25)) key $(printf '%d' "'${1:i:1}") up"
        t=$((t + 51))
    done
}
{
    # The time trial's set-up, its start item and the name entry lead on to the connection menu,
    # whose Return hosts the session.
    tap 39; tap 39 400; tap 13 1300; tap 13 1300; tap 13 1500
    echo "$t dump link.bmp"
    tap 13 3000
    echo "$t dump staging.bmp"
    tap 9 500
    type_fast "HELLO HOST"
    t=$((t + 300)); tap 13 500; tap 9 500
    echo "$t dump said.bmp"
    echo "$((t + 500)) quit"
} >script.txt

status=0
QV_DPLAY_PORT=0 QV_DPLAY_QUERY_PORT=0 QV_DPLAY_ADDRESS=127.0.0.1:9 QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 \
    QV_SCRIPT=$home/script.txt timeout 120 "$game" >/dev/null 2>stderr.txt || status=$?
log=$home/demo/c/error.txt
fail() { echo "$1"; grep -a -n 'TRYBOOL failed' -A 4 "$log" | head -n 40; exit 1; }
[ "$status" -eq 0 ] || { echo "Game exited with $status"; tail -n 20 stderr.txt; exit 1; }
grep -aq 'Created session' "$log" || fail "the taps through the menus did not host a session"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$here python3 - <<'PY' || fail "the chat lost a letter"
import sys
from frames import read_text

# With the chat closed its box shows the newest line, the host's own.
said = read_text("said.bmp", 0.12, 0.77, 0.5, 0.815)
if said != "HOST:HELLOHOST":
    sys.exit(f"the chat box shows {said!r}, not the host's HELLO HOST")
PY
