#!/usr/bin/env bash
# A player whose registry names French: the main menu shows its wheel's ring and the items' labels
# from the French pictures, in French, and the rally school's menu its levels and exit item in
# French. Once the French pictures were missing, taking the ring and the labels with them, and the
# school's menu was blank without its French texts.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

demo_home "$home/demo"
sed -i 's/^Language = .*/Language = FRENCH/' demo/registry.ini
grep -q "^Language = FRENCH$" demo/registry.ini || { echo "the registry has no language value to change"; exit 1; }

# Virtual-key codes: 39 right, 13 Return.
{
    echo "2600 dump home.bmp"
    press 3000 39; press 3400 39; press 3800 39 # on to the rally school's item
    echo "4300 dump school.bmp"
    press 4400 13
    echo "6500 dump menu.bmp"
    echo "6600 quit"
} >script.txt
run_game "$game"

grep -aq 'country for main opts sel FRENCH' "$log" || fail "the main menu did not take the French pictures"
grep -aq 'GOING INTO THE RALLY SCHOOL FRONTEND' "$log" || fail "the main menu did not hand over to the school"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$here python3 - <<'PY'
import sys
import frames

yellow = lambda r, g, b: r > 200 and g > 180 and b < 100
lit = lambda r, g, b: r > 200 and 120 < g < 200 and b < 60
# The ring's lit segment stands at the top of the wheel, the label under it.
if frames.count(frames.region("home.bmp", 0.2, 0.08, 0.8, 0.5), lit) < 2000:
    sys.exit("the main menu's wheel has no ring")
for frame, label in (("home.bmp", "CHAMPIONNAT"), ("school.bmp", "ECOLERALLYE")):
    shown = frames.read_text(frame, 150 / 640, 390 / 480, 490 / 640, 450 / 480, yellow)
    if shown != label:
        sys.exit(f"{frame}: the item's label reads {shown!r}, not {label!r}")
# The current item in red, the levels not yet opened in grey, the exit item in white.
ink = lambda r, g, b: r >= 100 and abs(g - b) < 60
items = frames.text_lines("menu.bmp", 0.7, 0.38, 0.95, 0.6, ink)
if items != ["DEBUTANT", "AMATEUR", "EXPERT", "QUITTER"]:
    sys.exit(f"the school's menu does not show its items in French: {items}")
PY
