#!/usr/bin/env bash
# What the player chooses in the options holds after a restart. A first run goes from the main
# menu through the options to the display page, steps the resolution down to 320 x 240, then
# through player 1's controls to the key redefinition and gives accelerate the W key, and quits.
# A second run, started with the generated stage on the command line, must run the stage in
# 320 x 240 and reach the finish with W held; back on the main menu its records menu must list
# the new stage record with its time and the competition code the finished stage gave. A third
# run must still list them, and the settings file must still hold the choices; there the second
# country's page shows the code of its seventh stage's record inside its panel.
# Virtual keys: 13 Return, 27 Escape, 37 left, 39 right, 40 down, 87 W.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

demo_home "$home/demo"
settings=demo/c/qvrally/save/zeVurud.cfg
log=demo/c/error.txt

# A key pressed for 50 ms, and the wait before the next; menus that slide or swing in take no
# key until they rest.
press() { echo "$t key $1 down"; echo "$((t + 50)) key $1 up"; t=$((t + ${2:-300})); }
enter() { press "$1" 1200; }
# A key let go 5 ms after it went down, between two of the front end's ticks.
tap() { echo "$t key $1 down"; echo "$((t + 5)) key $1 up"; t=$((t + 300)); }
run() {
    local name=$1
    shift
    QV_HOME=$PWD/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$PWD/script.txt timeout 240 "$game" "$@" >/dev/null \
        2>stderr.txt || {
        echo "$name: Game exited with $?"; tail -c 2000 stderr.txt; exit 1
    }
    cp "$log" "$name.log"
}
fail() { echo "$1"; grep -a -n 'TRYBOOL failed' -A 4 "$log" | head -n 40; exit 1; }
# From the main menu's first item to the stage records of the first country.
open_stage_records() {
    press 39 400; press 39 400; press 39 400; press 39 400; enter 13
    press 40; enter 13
    press 40; press 40; enter 13
}
# From a page of the options back to the main menu, and on to its quit item.
quit_from() {
    for ((i = 0; i < $1; i++)); do enter 27; done
    t=$((t + 300))
    press 39 400; press 39 400; press 13 1000
    echo "$((t + 3000)) quit"
}

t=2600
{
    # Options, settings, graphics, then the display page, five items down.
    press 39 400; press 39 400; press 39 400; press 39 400; enter 13
    enter 13
    enter 13
    press 40; press 40; press 40; press 40; press 40; enter 13
    # The resolution, two items down, from 640 x 480 two steps left; done leads back.
    press 40; press 40; press 37; press 37
    press 40; press 40; press 40; enter 13
    # The graphics page's done, then player 1's controls and their done.
    press 40; enter 13
    press 40; press 40; enter 13
    echo "$t dump controller.bmp"
    tap 40
    echo "$t dump calibrate.bmp"
    tap 40; enter 13
    # Accelerate, two actions down, takes W; done leads back to the settings.
    press 40; press 40; press 13; press 87
    press 40; press 40; press 40; press 40; press 40; press 40; enter 13
    quit_from 2
} >script.txt
run options
grep -aq '!!! QUIT !!!' "$log" || fail "the first run did not end from the quit menu"
read -r screen < <(od -An -tu1 -j 19 -N1 "$settings")
read -r accelerate < <(od -An -td4 -j $((52 + 16 + 52 + 2 * 4)) -N4 "$settings")
[ "$screen" -eq 0 ] || fail "the settings hold resolution $screen, not 320 x 240"
[ "$accelerate" -eq 87 ] || fail "the settings give accelerate key $accelerate, not W"

# A fresh record's game is a championship; the stage is driven as a time trial.
python3 -c "
import sys
p = sys.argv[1]
b = bytearray(open(p, 'rb').read())
b[384] = (b[384] & ~3) | 2
open(p, 'wb').write(b)" "$settings"
{
    echo "8480 key 87 down"
    echo "9000 dump stage.bmp"
    echo "27480 key 87 up"
    for t in 31480 32980 34480; do echo "$t key 13 down"; echo "$((t + 200)) key 13 up"; done
    t=40000
    open_stage_records
    echo "$t dump records.bmp"
    quit_from 3
} >script.txt
run stage 'd:\game\AU\1\AU1.c3d'
grep -aq 'LOADED TRACK AND HEIGHT DATA' "$log" || fail "the stage did not load"
grep -aq '!!! QUIT !!!' "$log" || fail "the second run did not end from the quit menu"
code=$(grep -a -m1 -o 'Password = [0-9]*' stage.log | cut -d' ' -f3)
[ -n "$code" ] || fail "the finished stage gave no competition code"

# A record of the seventh stage of the second country, which has seven: its row is the page's
# last, and its code the lowest line.
python3 -c "
import struct, sys
p = sys.argv[1]
b = bytearray(open(p, 'rb').read())
at = 4092 + 1 * 210 + 6 * 30
b[at:at + 12] = b'SEVENTH'.ljust(12, b'\0')
struct.pack_into('<HH', b, at + 26, 5217, 3 | 0x10 | 5 << 6)
open(p, 'wb').write(b)" "$settings"
t=2600
{
    open_stage_records
    echo "$t dump again.bmp"
    press 39 600
    echo "$t dump seventh.bmp"
    quit_from 3
} >script.txt
run restart
grep -aq '!!! QUIT !!!' "$log" || fail "the third run did not end from the quit menu"

PYTHONPATH=$(dirname "$0") python3 - "$settings" "$code" <<'PY'
import struct, sys
from frames import load, read_text

settings, code = sys.argv[1], sys.argv[2]
data = open(settings, "rb").read()
if data[19] != 0 or struct.unpack_from("<i", data, 52 + 16 + 52 + 8)[0] != ord("W"):
    sys.exit("the settings did not keep the resolution and the key after the restarts")
time, packed = struct.unpack_from("<HH", data, 4092 + 26)
if not packed & 0x10:
    sys.exit("the finished stage set no record of the player's")
shown = f"{time // 6000}:{time // 100 % 60:02d}.{time % 100:02d}"

width, height, _ = load("stage.bmp")
if (width, height) != (320, 240):
    sys.exit(f"the stage ran in {width} x {height}, not the 320 x 240 chosen")

red = lambda r, g, b: r > 150 and g < 100 and b < 100
# The controls page's current row is printed in red: the controller, then after a tap of down the
# calibration (the kind of controller is not offered for the keyboard).
for name, current in (("controller.bmp", "CONTROLLER"), ("calibrate.bmp", "CALIBRATE")):
    rows = [read_text(name, 0.15, y, 0.45, y + 0.05, red) for y in (0.27, 0.335, 0.40, 0.465)]
    if [row for row in rows if row] != [current]:
        sys.exit(f"{name}: the controls page highlights {rows}, not {current}")
grey = lambda r, g, b: (r, g, b) == (150, 150, 150)
# The seventh row's code stands inside the high-score panel: around its letters and for three rows
# below them lies only the panel's dark face, none of its rim.
width, height, pixel = load("seventh.bmp")
code_ink = lambda r, g, b: (r, g, b) == (150, 150, 150)
seventh = read_text("seventh.bmp", 0.22, 0.81, 0.45, 0.86, code_ink)
if len(seventh) != 15 or not seventh.isdigit():
    sys.exit(f"seventh.bmp: the seventh row's code reads {seventh!r}")
inked = [(x, y) for y in range(int(0.81 * height), int(0.86 * height))
         for x in range(int(0.22 * width), int(0.45 * width)) if code_ink(*pixel(x, y))]
around = {pixel(x, y) for y in range(min(y for _, y in inked), max(y for _, y in inked) + 4)
          for x in range(min(x for x, _ in inked), max(x for x, _ in inked) + 1)} - {(150, 150, 150)}
if around != {(13, 19, 41)}:
    sys.exit(f"seventh.bmp: around the seventh row's code lie {sorted(around)}, not the panel's face")

for name in ("records.bmp", "again.bmp"):
    row = read_text(name, 0.70, 0.33, 0.88, 0.38, red)
    if row != shown:
        sys.exit(f"{name}: the first stage's record shows {row!r}, the stage set {shown}")
    listed = read_text(name, 0.22, 0.37, 0.5, 0.41, grey)
    if listed != code:
        sys.exit(f"{name}: the record's code is {listed!r}, the finished stage gave {code}")
PY
