#!/usr/bin/env bash
# The rally school's hard level, opened by the settings: its fourth task, whose movie and
# introduction come from the hard level's folders, passes the set-up and repair screen before its
# lesson stage loads, where the stage preview shows the lesson's own weather, time of day and
# surface; the lesson is driven through its braked bend over its lines, closes with the level's
# exit pan, and its marks grade the car's set-up.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

demo_home "$home/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg school=2,3

# Virtual-key codes: 39 right, 13 Return, 38 accelerate.
{
    press 2600 39; press 3000 39; press 3400 39; press 3800 13 # the main menu's rally-school item
    press 5200 13                                              # the hard level, current from the settings
    press 5600 13                                              # its fourth task
    press 11900 13                                             # the service screen's stage preview
    echo "13400 dump preview.bmp"
    press 13700 13                                             # back to the service screen's items
    press 14000 39; press 14300 13                             # its continue item
    # The lesson's drive, a tick 40 ms: 100 ticks on the accelerator, 20 braking, 8 coasting and 16
    # accelerating into the left bend, then on up the road.
    echo "17700 key 38 down"; echo "21700 key 38 up"
    echo "21700 key 40 down"; echo "22500 key 40 up"
    echo "22500 key 37 down"; echo "23460 key 37 up"
    echo "22820 key 38 down"; echo "25660 key 38 up"
    echo "30500 dump marks.bmp"
    echo "30700 quit"
} >script.txt
run_game "$game"

grep -aq 'ENTERING SETUP REPAIR' "$log" || fail "the set-up and repair screen did not come before the lesson"
grep -aq 'RS               level:2, task 3' "$log" || fail "the hard level's fourth lesson did not start"
# The stage's second scenery model is optional, and no demo stage has one.
missing=$(grep -aiE "(error opening file|can't find|cannot open movie).*(rallschl|setrep)" "$log" | grep -aiv '\.sht' || true)
[ -z "$missing" ] || fail "files of the lesson are missing: $missing"
grep -aq 'time of run is' "$log" || fail "the lesson's lines were not all crossed"
grep -aq 'rally exit pan initialised' "$log" || fail "the hard level's exit pan did not play"

PYTHONPATH=$here python3 - demo/d/game/setrep/language/english.txt <<'PY'
import sys
from frames import read_text

# The preview's lines below the stage's name give the hard fourth lesson's row of the school's
# table: rain (weather 3, text 114), in the evening (time of day 5, text 109), on mud (kind 9,
# text 101); each label and value as the service screen's texts word them, read without spaces.
texts = open(sys.argv[1], "rb").read().decode("latin-1").split("\r\n")
green = lambda r, g, b: g > 150 and r < 150 and b < 150
expected = [f"{texts[label]}:{texts[value]}".replace(" ", "")
            for label, value in ((143, 114), (144, 109), (301, 101))]
shown = [read_text("preview.bmp", 0.28, top / 480, 0.7, (top + 16) / 480, green) for top in (284, 301, 318)]
if shown != expected:
    sys.exit(f"the stage preview does not show the lesson's conditions: {shown}, not {expected}")

# The seventh line of the marks, which only the set-up tasks have.
if not read_text("marks.bmp", 0.28, 0.62, 0.5, 0.66).startswith("CARSET"):
    sys.exit("the marks do not grade the car's set-up")
PY
