#!/usr/bin/env bash
# The front end's screens read: one run goes from the main menu to the rally's set-up, to the
# graphics page, to the load-game list with a championship saved in the third slot, and to a
# network game it hosts, where it opens the chat, sends two lines and presses Return on an empty
# line between them. The set-up's panel must stand whole, its left rim unbroken by the main
# menu's backdrop beside it; the graphics page's longest value must lie inside its LCD panel,
# the chosen slot must stand in the highlight box while the other lines do not, and the chat must
# show the two lines one under the other, each readable on its own, with no empty line sent
# between them.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

demo_home "$home/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg players=4 name=HOST
"$mkdata" --saveslot demo/c/qvrally/save/SAVESLOT2.qvs stage=NZ1 skill=1 car=2 name=SAVED

# Virtual keys: 9 Tab, 13 Return, 27 Escape, 37 left, 39 right, 40 down. The main menu's wheel
# stays on the item last left: rally (one right), back to the first (one left), options (four
# right), load game (one more), time trial (three left).
t=2600
{
    key 39 400; key 13 1500
    echo "$t dump setup.bmp"
    key 27 2000; key 37 400
    key 39 400; key 39 400; key 39 400; key 39 400; key 13 2000
    key 13 1500; key 13 2000
    echo "$t dump graphics.bmp"
    key 27 1500; key 27 1500; key 27 2000
    key 39 400; key 13 2000
    echo "$t dump slot.bmp"
    key 40 600
    echo "$t dump back.bmp"
    key 27 2000
    key 37 400; key 37 400; key 37 400; key 13 1300; key 13 1300; key 13 1500; key 13 2500
    key 9 300; type_keys "ONE"; key 13 300; key 13 300; type_keys "TWO"; key 13 300
    echo "$t dump chat.bmp"
    echo "$((t + 500)) quit"
} >script.txt
QV_DPLAY_PORT=0 QV_DPLAY_QUERY_PORT=0 QV_DPLAY_ADDRESS=127.0.0.1:9 run_game "$game"

grep -aq 'Init LoadGameSlotSelect_Initialise 1' "$log" || fail "the load-game menu did not open"
grep -aq 'Created session' "$log" || fail "no network session was hosted"

PYTHONPATH=$here python3 - <<'PY'
import sys
from frames import load, read_text

red = lambda r, g, b: r > 200 and g < 100 and b < 100
# The rally set-up's panel: its left rim runs down the screen about 26 pixels from the edge.
width, height, pixel = load("setup.bmp")
if any(max(pixel(26, y)) < 60 for y in range(180, 300)):
    sys.exit("something dark cuts across the left rim of the rally set-up's panel")
# The display-detail row: its LCD panel spans 0.631 to 0.883 of the width at rest.
width, height, pixel = load("graphics.bmp")
band = range(int(0.335 * height), int(0.375 * height))
columns = [x for x in range(int(0.5 * width), width) for y in band if red(*pixel(x, y))]
if read_text("graphics.bmp", 0.64, 0.335, 0.875, 0.375, red) != "GAUGESANDBOARD":
    sys.exit("the display detail's value does not read whole on its panel")
inside = [x for x in columns if int(0.631 * width) + 3 <= x < int(0.883 * width) - 3]
if len(inside) != len([x for x in columns if int(0.631 * width) <= x < int(0.883 * width)]):
    sys.exit("the display detail's value runs onto its panel's edge")

# The list's lines are 17 pixels apart from 59; the box's rim is the highlight's yellow.
rim = lambda r, g, b: r > 200 and 170 < g < 240 and b < 90
def boxed(path, line):
    width, height, pixel = load(path)
    top = 59 + 17 * line
    return sum(1 for y in range(top - 2, top + 15) for x in range(width) if rim(*pixel(x, y))) > 40
if not boxed("slot.bmp", 2) or any(boxed("slot.bmp", n) for n in (0, 1, 3, 12)):
    sys.exit("the saved slot under the cursor is not the one boxed")
if not read_text("slot.bmp", 0.2, 93 / 480, 0.8, 107 / 480).startswith("SAVED:"):
    sys.exit("the boxed slot does not read as the saved game")
if not boxed("back.bmp", 12) or boxed("back.bmp", 2):
    sys.exit("the box did not follow the cursor to the back item")

# The chat's twenty lines are 12 pixels apart from 122; the last two hold the lines sent.
lines = [read_text("chat.bmp", 0.1, (122 + 12 * i) / 480, 0.6, (134 + 12 * i) / 480) for i in range(17, 20)]
if lines != ["", "HOST:ONE", "HOST:TWO"]:
    sys.exit(f"the chat's last lines read {lines}")
PY
