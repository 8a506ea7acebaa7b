#!/usr/bin/env bash
# A championship at the lowest skill, as a settings file written by mkdata sets it up, started on
# Australia's first stage named on the command line: the game is played from that stage as when
# it is chosen in the menus. The welcome screen shows the country's flag with its caption before
# the stage loads; the car is driven to the finish, and over the replay of the stage the
# end-of-stage pages follow one Return at a time: the stage results, named after the stage driven,
# with the player's winning time first among the eight who start at that skill (seven rivals, each
# named with the car's badge and placed by the finish time the field gave them, and the player in
# the place of one of them), the new stage record with its competition code, the rally standings
# after stage 1 with the player's row first at the stage's time above the seven rivals, and the
# save prompt, which saves the game into the first slot. The save list shows that slot's damaged
# file as damaged and each slot on a row of its own, a taken slot's line fitted to the screen's
# width; the damaged file is kept beside as SAVESLOT0.qvs.bad before the save takes its place,
# with a line in the log. The menu's quit, confirmed, ends the game; back on the main menu its
# quit item saves the settings; the record is then in the settings file and the slot holds the
# game at that stage. A second run at the middle skill finishes tenth with the accelerator held
# on: the results open on the player's row and stay there.
# Virtual keys: 38 up arrow, 37 left and 39 right arrows, 13 Return.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

demo_home "$home/demo"
"$mkdata" --settings "$home/demo/c/qvrally/save/zeVurud.cfg" mode=championship skill=0
head -c 1708 /dev/zero | tr '\0' '#' >"$home/demo/c/qvrally/save/SAVESLOT0.qvs"
cp "$home/demo/c/qvrally/save/SAVESLOT0.qvs" damaged.qvs
# A taken slot whose description, at its full length, is wider than the screen.
"$mkdata" --saveslot "$home/demo/c/qvrally/save/SAVESLOT1.qvs" stage=NZ1 skill=1 car=2 name=ALEXANDROVA

source "$(dirname "$0")/stage_run.bash"
{
    echo "2980 dump welcome.bmp"
    echo "8480 key 38 down"
    echo "26980 dump finished.bmp"
    echo "27480 key 38 up"
    echo "30480 dump results.bmp"
    echo "30980 dump replay.bmp"
    press 31480 13
    echo "32480 dump record.bmp"
    press 32980 13
    echo "33980 dump standings.bmp"
    press 34480 13
    echo "35480 dump question.bmp"
    press 35980 13
    echo "36980 dump slots.bmp"
    press 37480 13
    echo "39280 dump menu.bmp"
    press 39480 39
    press 39980 13
    press 40480 38
    press 40980 13
    echo "49000 dump frontend.bmp"
    # The quit menu, a turn to the left of the first item, saves the settings as it ends the run.
    press 49500 37
    press 50000 13
    echo "55000 quit"
} >script.txt
run_stage "$game"
grep -aq 'ENTERING WELCOME SCREEN' "$log" || fail "no welcome screen before the championship's first stage"
grep -aq 'CloseWelcomeScreen' "$log" || fail "the welcome screen did not close"
grep -aq 'LOADED TRACK AND HEIGHT DATA' "$log" || fail "the stage did not load after the welcome screen"
grep -aq 'GAMESAVE: Saving game...' "$log" || fail "the save prompt did not save the game"
slot0=$PWD/demo/c/qvrally/save/SAVESLOT0.qvs
grep -aqF "The save slot $slot0 is damaged (its check words do not match); it is kept as $slot0.bad" "$log" ||
    fail "the save did not say it kept the damaged slot beside"
cmp -s damaged.qvs "$slot0.bad" || fail "the damaged slot was not kept beside as SAVESLOT0.qvs.bad"
grep -aq 'EndStageQuit' "$log" || fail "the menu's quit did not end the game"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$(dirname "$0") python3 - demo/c/qvrally/save <<'PY'
import hashlib, struct, sys
from frames import count, load, read_text, region, stage_clock, hundredths, white

save = sys.argv[1]

def near(colour, tolerance=8):
    return lambda r, g, b: all(abs(a - c) <= tolerance for a, c in zip((r, g, b), colour))

gold = near((240, 186, 0))
yellow = lambda r, g, b: r > 240 and g > 240 and b < 40
# The player's own lines are drawn in the orange-to-yellow pulse colour.
pulse = lambda r, g, b: r > 230 and 60 < g < 220 and b < 40

# The welcome screen: Australia's flag's top band and the caption under the middle band.
band = region("welcome.bmp", 0.0, 0.0, 1.0, 0.3)
if count(band, near((10, 30, 100), 4)) < 0.9 * len(band):
    sys.exit("the welcome screen does not show Australia's flag")
if count(region("welcome.bmp", 0.2, 0.68, 0.8, 0.82), white) < 200:
    sys.exit("the welcome screen has no caption")

finish = stage_clock("finished.bmp")
if finish is None or finish == 0:
    sys.exit("no finish time can be read at the end of the stage")
for name in ("results", "record", "standings"):
    if count(region(name + ".bmp", 0.0, 0.0, 0.5, 0.11), gold) < 50:
        sys.exit(f"no page title on {name}.bmp")
named = read_text("results.bmp", 0.6, 0.04, 0.9, 0.12)
if named != "MARRALUP":
    sys.exit(f"the stage results name the stage {named!r}, not MARRALUP, Australia's first stage driven")
# The rows of the pages, each 37 pixels below the one before.
rows = [((126 + 37 * row) / 480, (150 + 37 * row) / 480) for row in range(8)]
for name in ("results", "standings"):
    place = read_text(name + ".bmp", 0.27, rows[0][0], 0.36, rows[0][1], pulse)
    shown = read_text(name + ".bmp", 0.72, rows[0][0], 1.0, rows[0][1], pulse)
    if place != "1" or hundredths(shown) != finish:
        sys.exit(f"{name}.bmp shows the player's row first as {place!r} {shown!r}, the stage ended at {finish}")
# The starters of the lowest skill's field, slots 8 to 15 but the one the player's car takes, and
# their cars' badge colours.
badge = {1: (240, 200, 40), 2: (200, 40, 40), 7: (120, 120, 120), 11: (160, 60, 180)}
field = {"E.LUND": 2, "D.AKER": 2, "G.FABI": 1, "T.KRAL": 1,
         "N.ABEL": 7, "V.SUND": 7, "H.DORN": 11, "O.RIIS": 11}
for page in ("results", "standings"):
    rivals = {}
    for row, (y0, y1) in enumerate(rows[1:], 2):
        name = read_text(page + ".bmp", 0.45, y0, 0.72, y1)
        if name not in field:
            sys.exit(f"row {row} of {page}.bmp names {name!r}, no driver of the field")
        if count(region(page + ".bmp", 0.12, y0, 0.18, y1), near(badge[field[name]])) < 100:
            sys.exit(f"row {row} of {page}.bmp does not show the badge of {name}'s car")
        rivals[name] = hundredths(read_text(page + ".bmp", 0.72, y0, 1.0, y1))
    times = list(rivals.values())
    if len(rivals) != 7 or None in times or times != sorted(times) or times[0] <= finish:
        sys.exit(f"{page}.bmp does not place seven rivals by their times after the player's: {rivals}")
scene = lambda name: hashlib.md5(str(region(name, 0.2, 0.4, 0.8, 0.9)).encode()).hexdigest()
if scene("results.bmp") == scene("replay.bmp"):
    sys.exit("the stage's replay does not run behind the results")
if count(region("question.bmp", 0.2, 0.35, 0.8, 0.47), yellow) < 50:
    sys.exit("no save question after the standings")
if count(region("slots.bmp", 0.2, 0.25, 0.8, 0.33), yellow) < 50:
    sys.exit("no list of save slots after yes")
# The list's twelve slots and its cancel line, the chosen one white and the others grey: each on a
# band of its own as tall as the letters, none run over onto the next row.
listed = lambda r, g, b: (r > 240 and g > 240 and b > 240) or (76 <= r <= 88 and abs(r - g) <= 3 and abs(r - b) <= 3)
width, height, pixel = load("slots.bmp")
bands = []
for y in range(int(0.35 * height), int(0.95 * height)):
    if sum(1 for x in range(width) if listed(*pixel(x, y))) <= 3:
        continue
    if bands and bands[-1][1] == y - 1:
        bands[-1][1] = y
    else:
        bands.append([y, y])
if len(bands) != 13 or len({b - a for a, b in bands}) != 1:
    sys.exit(f"the save list's rows are not thirteen alike: {bands}")
lines = [read_text("slots.bmp", 0.0, a / height, 1.0, (b + 1) / height, listed) for a, b in bands]
if lines[0] != "DAMAGEDSLOT" or not lines[1].startswith("ALE?MIRELL?CLUBMA?NEWZEALAND?") or lines[2] != "EMPTYSLOT":
    sys.exit(f"the save list shows {lines[:3]}")
if count(region("menu.bmp", 0.0, 0.9, 1.0, 1.0), white) < 20:
    sys.exit("no menu at the bottom after the save")

slot = open(f"{save}/SAVESLOT0.qvs", "rb").read()
if len(slot) != 1708:
    sys.exit(f"the saved slot holds {len(slot)} bytes")
check, magic, length = struct.unpack_from("<III", slot, 0)
complement, = struct.unpack_from("<I", slot, 1704)
if magic != 0x12348765 or length != 1680 or complement != check ^ 0xFFFFFFFF or check & 0xAA000000 != 0xAA000000:
    sys.exit("the saved slot's magic, length or check word is wrong")
if any(slot[28:112]):
    sys.exit("the first player's control settings were saved")
if slot[12 + 316] != 3 or slot[1702] != 0:
    sys.exit("the slot does not hold the championship at Australia's first stage at the lowest skill")

# The records of country c's stage s lie at 4092 + 210 c + 30 s: Australia's first stage's.
settings = open(f"{save}/zeVurud.cfg", "rb").read()
record = settings[4092 + 3 * 210:4092 + 3 * 210 + 30]
name = settings[52:64].split(b"\0")[0]
time, packed = struct.unpack_from("<HH", record, 26)
if record[:12].split(b"\0")[0] != name or time != finish or not packed & 0x10:
    sys.exit(f"the stage's record is {record[:12]!r} in {time}, not the player's {finish}")

from frames import main_menu
if not main_menu("frontend.bmp"):
    sys.exit("the game did not hand back to the front end")
PY

# A second first stage, at the middle skill, driven in short bursts of the accelerator into tenth of
# sixteen places, and the accelerator (the up arrow) then held on through the finish: the results
# open with the player's row sixth from the top, and the held key does not scroll them away to
# the first nine places.
rm -rf "$home/demo"
demo_home "$home/demo"
"$mkdata" --settings "$home/demo/c/qvrally/save/zeVurud.cfg" mode=championship skill=1
{
    for t in $(seq 8480 1000 52480); do echo "$t key 38 down"; echo "$((t + 450)) key 38 up"; done
    echo "53480 key 38 down"
    echo "63000 dump tenth.bmp"
    echo "63100 quit"
} >script.txt
run_stage "$game"

PYTHONPATH=$(dirname "$0") python3 - <<'PY'
import sys
from frames import read_text

rows = [(126 + 37 * row) / 480 for row in range(9)]
places = [read_text("tenth.bmp", 0.27, y, 0.36, y + 0.05) for y in rows]
player = read_text("tenth.bmp", 0.27, rows[4], 0.36, rows[4] + 0.05, lambda r, g, b: r > 230 and 60 < g < 220 and b < 40)
if places[:4] + places[5:] != ["6", "7", "8", "9", "11", "12", "13", "14"] or player != "10":
    sys.exit(f"the results held by the accelerator show the places {places}, the player's {player!r}, not 6 to 14 "
             "with the player's 10th")
PY
