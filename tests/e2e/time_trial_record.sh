#!/usr/bin/env bash
# A time trial of the first New Zealand stage, chosen through the menus, against a stored record
# whose times a player has edited by hand: its second split earlier than its first and its stage
# time cut to nothing. The driver holds the accelerator to the finish, then Return turns from the
# stage to its time-trial page. That page must give the record's sections as the gaps between its
# times, where a later time lies before an earlier one a gap of nothing, never the count of a
# clock run backwards past zero; and it must still give the driver's own sections and time.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

demo_home "$home/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg record=371,300,911,1203,1335,1659,1815,0

# Virtual keys: 39 right, 40 down, 13 Return, 38 up (accelerate). From the main menu two turns
# to the time trial, its set-up's start, a name, the first stage ticked and the stage select's
# start six items below it, the service screen. The car reaches the finish in about half a minute.
t=2600
{
    key 39; key 39 400; key 13 1300
    key 13 1000
    type_keys "ACE"; key 13 1300
    key 13
    for ((i = 0; i < 6; ++i)); do key 40; done
    key 13 0
    continue_service
    echo "$((t + 6000)) key 38 down"
    echo "$((t + 30000)) key 38 up"
    t=$((t + 32000))
    key 13 1500
    echo "$t dump page.bmp"
    echo "$((t + 500)) quit"
} >script.txt
run_game "$game"
grep -aqF 'Using d:\game\NZ\1\NZ1 for path in game' "$log" || fail "the first New Zealand stage was not loaded"

PYTHONPATH=$here python3 - <<'PY'
import sys
from frames import hundredths, read_text, shows_text

# The record's column in white left of the middle, the driver's in the players' colour right of
# it: eight sections a row apart, then the stage time. The stage's replay runs behind them.
rows = [(0.205 + k * 0.06, 0.255 + k * 0.06) for k in range(1, 9)] + [(0.78, 0.84)]
expected = ["00:03.71", "00:00.00", "00:06.11", "00:02.92", "00:01.32", "00:03.24", "00:01.56", "00:00.00",
            "00:00.00"]
shown = [shows_text("page.bmp", 0.15, y0, 0.5, y1, text, stray=2) for (y0, y1), text in zip(rows, expected)]
if not all(shown):
    read = [read_text("page.bmp", 0.15, y0, 0.5, y1) for y0, y1 in rows]
    sys.exit(f"the record's column reads {read}, not {expected}")
player = lambda r, g, b: r > 230 and 120 < g < 220 and b < 40
time = hundredths(read_text("page.bmp", 0.5, 0.78, 0.85, 0.84, player))
if not time or not 1000 < time < 6000:
    sys.exit(f"the driver's stage time reads {time}")
PY
