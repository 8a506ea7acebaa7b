#!/usr/bin/env bash
# Stage records as the time-trial page and the results show them. A time trial of the first New
# Zealand stage, chosen through the menus, against a stored record whose times a player has
# edited by hand: its second split earlier than its first and its stage time cut to nothing. The
# driver holds the accelerator to the finish, then Return turns from the stage to its time-trial
# page. That page must give the record's sections as the gaps between its times, where a later
# time lies before an earlier one a gap of nothing, never the count of a clock run backwards past
# zero; and it must still give the driver's own sections and time. The same time trial against
# the record a new game holds: its sections are those of a run over the stage, the first, from a
# standing start, the longest, and the others unlike one another, adding up to its time. Then a
# saved championship goes on to the Australian super-special stage, where the driver lifts off
# for a while and finishes behind the recorded opponent: that is no new stage record.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

# Virtual keys: 39 right, 40 down, 13 Return, 38 up (accelerate). From the main menu two turns
# to the time trial, its set-up's start, a name, the first stage ticked and the stage select's
# start six items below it, the service screen. The car reaches the finish in about half a minute.
time_trial_to_page() {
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
}

mkdir edited default super
cd "$home/edited"
demo_home "$PWD/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg record=371,300,911,1203,1335,1659,1815,0
time_trial_to_page

cd "$home/default"
demo_home "$PWD/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg
cp demo/c/qvrally/save/zeVurud.cfg new_game.cfg
time_trial_to_page

# The championship saved after the sixth Australian stage goes on to the super-special, at its
# own length. The driver holds the accelerator from the count-down, lifts off for four seconds
# and finishes; Return turns from the results to the next page.
cd "$home/super"
demo_home "$PWD/demo" full
"$mkdata" --saveslot demo/c/qvrally/save/SAVESLOT2.qvs stage=AU6 skill=1 name=SAVED
t=2600
{
    key 37 400; key 37 400; key 13 1200
    key 13 100
    continue_service
    echo "$((t + 4000)) key 38 down"
    echo "$((t + 20000)) key 38 up"
    echo "$((t + 24000)) key 38 down"
    echo "$((t + 50000)) key 38 up"
    t=$((t + 52000))
    key 13 1500
    echo "$t dump results.bmp"
    key 13 1500
    echo "$t dump next.bmp"
    echo "$((t + 500)) quit"
} >script.txt
run_game "$game"
grep -aqF 'Using d:\game\AU\7\AU7 for path in game' "$log" || fail "the Australian super-special stage was not loaded"
grep -aq 'for super special stage' "$log" || fail "the super-special stage loaded no recorded opponent"
cd "$home"

PYTHONPATH=$here python3 - <<'PY'
import struct, sys
from frames import hundredths, read_text, shows_text

# The record's column in white left of the middle, the driver's in the players' colour right of
# it: eight sections a row apart, then the stage time. The stage's replay runs behind them.
rows = [(0.205 + k * 0.06, 0.255 + k * 0.06) for k in range(1, 9)] + [(0.78, 0.84)]
expected = ["00:03.71", "00:00.00", "00:06.11", "00:02.92", "00:01.32", "00:03.24", "00:01.56", "00:00.00",
            "00:00.00"]
shown = [shows_text("edited/page.bmp", 0.15, y0, 0.5, y1, text, stray=2) for (y0, y1), text in zip(rows, expected)]
if not all(shown):
    read = [read_text("edited/page.bmp", 0.15, y0, 0.5, y1) for y0, y1 in rows]
    sys.exit(f"the record's column reads {read}, not {expected}")
player = lambda r, g, b: r > 230 and 120 < g < 220 and b < 40
time = hundredths(read_text("edited/page.bmp", 0.5, 0.78, 0.85, 0.84, player))
if not time or not 1000 < time < 6000:
    sys.exit(f"the driver's stage time reads {time}")

# The first stage's record in a new game's settings: seven splits and the stage time.
times = struct.unpack_from("<8H", open("default/new_game.cfg", "rb").read(), 4092 + 12)
sections = [b - a for a, b in zip((0,) + times, times)]
if sections[0] <= max(sections[1:]) or max(sections[1:]) - min(sections[1:]) < 20:
    sys.exit(f"the new game's record has sections {sections}: not those of a run from a standing start")
text = lambda t: f"{t // 6000:02d}:{t // 100 % 60:02d}.{t % 100:02d}"
expected = [text(t) for t in sections + [times[-1]]]
shown = [shows_text("default/page.bmp", 0.15, y0, 0.5, y1, t, stray=2) for (y0, y1), t in zip(rows, expected)]
if not all(shown):
    read = [read_text("default/page.bmp", 0.15, y0, 0.5, y1) for y0, y1 in rows]
    sys.exit(f"the new game's record column reads {read}, not {expected}")

# The results: the opponent first, the driver second and slower (rows 37 pixels apart, the
# driver's in the pulsing players' colour); the next page is the rally's standings, not a new
# stage record.
pulse = lambda r, g, b: r > 230 and 60 < g < 220 and b < 40
opponent = hundredths(read_text("super/results.bmp", 0.72, 126 / 480, 1.0, 150 / 480))
driver = hundredths(read_text("super/results.bmp", 0.72, 163 / 480, 1.0, 187 / 480, pulse))
if not opponent or not driver or driver <= opponent:
    sys.exit(f"the super-special's results read the opponent {opponent} and the driver {driver}")
title = read_text("super/next.bmp", 0.03, 0.05, 0.6, 0.11, lambda r, g, b: r > 200 and 120 < g < 220 and b < 60)
if title != "RALLYOFAUSTRALIA":
    sys.exit(f"finishing behind the opponent is followed by {title!r}, not the rally's standings")
PY
