#!/usr/bin/env bash
# The stage effects as a player sees them, on demo stages whose conditions show each: a time trial
# on a dusty gravel road (run again with the 3D bitmaps switched off, so that the dust is what the
# two runs differ by behind the car), the low sun of the Australian stage flaring (and nothing of
# the flare standing alone as a small white square away from the sun), and the stage's end
# message read over the flare at its finish, the spray of streams crossing a road in heavy rain,
# falling snow, and stars over the night bonus's stage. Each run is short: the frames come from
# the count-down or the first seconds of driving, and the short stage's finish.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

fail() { echo "$1"; exit 1; }

demo_home "$home/demo"
past_first_run "$home/demo"

# run <name> <stage> <day|night|plain> <last ms> <dump times...>: a time trial of the stage named
# on the command line, in the conditions its settings choose, holding the accelerator from 8 s.
# The times leave out the front end's start-up before it hands over to the stage (480 ms of the
# virtual clock), which is added here; the frames keep the names of the times given.
run() {
    local name=$1 stage=$2 mode=$3 last=$4
    shift 4
    "$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg stage="$stage" night=$([ "$mode" = night ] && echo 1 || echo 0)
    if [ "$mode" = plain ]; then
        # Byte 16 of the settings holds the display bits; bit 7 draws the 3D bitmaps.
        python3 -c 'import sys; p=sys.argv[1]; b=bytearray(open(p,"rb").read()); b[16]&=0x7F; open(p,"wb").write(b)' \
            demo/c/qvrally/save/zeVurud.cfg
    fi
    {
        echo "8480 key 38 down"
        for t in "$@"; do echo "$((t + 480)) dump ${name}_$t.bmp"; done
        echo "$((last + 480)) quit"
    } >script.txt
    rm -f demo/c/error.txt
    QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 240 "$game" \
        "d:\\game\\${stage:0:2}\\${stage:2:1}\\$stage.c3d" >/dev/null 2>stderr.txt || {
        echo "Game exited with $? on $name"; tail -c 2000 stderr.txt; exit 1
    }
    cp demo/c/error.txt "$name.log"
    grep -aq 'Program finished normally' "$name.log" || fail "$name: the program did not finish normally"
}

run dust GR1 day 12500 12000
run plain GR1 plain 12500 12000
run flare AU1 day 26500 7000 9500 26000
run rain IN3 day 14500 7000 14000
run snow SW2 day 7600 7000 7500
run night AU1 night 9500 9000

grep -aq 'Have 3D Hardware which can do 3D Bitmaps so doing effects' dust.log || fail "the effects were not on"
grep -aq 'Loading 8 Red Gravel Dust Images' dust.log || fail "the dusty gravel stage loaded no dust"
grep -aq 'No 3D Hardware or does not support 3D Bitmaps so No effects' plain.log ||
    fail "switching the 3D bitmaps off did not switch the effects off"
grep -aq 'Weather : 1 Severity : 1' flare.log || fail "the Australian stage was not sunny"
grep -aq 'Weather : 3 Severity : 3' rain.log || fail "the third Indian stage was not in heavy rain"
grep -aq 'Loading 32 Water Splash Images' rain.log || fail "the wet stage loaded no splash images"
grep -aq 'Weather : 4 Severity : 2' snow.log || fail "the second Swedish stage was not snowy"
grep -aq 'Fixed Mud Brightness : 50' night.log || fail "the night bonus did not make the stage dark"

PYTHONPATH=$(dirname "$0") python3 - <<'PY'
import sys
from frames import load

def region(frame, x0, y0, x1, y1):
    width, height, pixel = frame
    return [((x, y), pixel(x, y)) for y in range(int(y0 * height), int(y1 * height))
            for x in range(int(x0 * width), int(x1 * width))]

def differing(a, b, x0, y0, x1, y1):
    return sum(1 for (_, p), (_, q) in zip(region(a, x0, y0, x1, y1), region(b, x0, y0, x1, y1))
               if sum(abs(i - j) for i, j in zip(p, q)) > 60)

def count(frame, box, test):
    return sum(1 for _, p in region(frame, *box) if test(p))

# The sky under the stage clock, and the ground behind and beside the car.
SKY = (0.0, 0.12, 1.0, 0.42)
BEHIND = (0.25, 0.65, 0.75, 1.0)
SIDES = [(0.0, 0.5, 0.3, 0.9), (0.7, 0.5, 1.0, 0.9)]

dust, plain = load("dust_12000.bmp"), load("plain_12000.bmp")
behind = differing(dust, plain, *BEHIND)
elsewhere = differing(dust, plain, *SKY)
if behind < 1500:
    sys.exit(f"the dust changed only {behind} pixels behind the car on the gravel road")
if elsewhere > 100:
    sys.exit(f"the runs with and without effects differ by {elsewhere} pixels in the sky")

white = lambda p: min(p) >= 240
sun = (0.5, 0.15, 0.85, 0.55)
flare = count(load("flare_7000.bmp"), sun, white)
high = count(plain, sun, white)
if flare < 1000 or high > 50:
    sys.exit(f"no lens flare toward the low sun: {flare} bright pixels there, {high} under a high sun")

# A small white square whose surroundings hold no white: a texel of a flare image shown alone, in
# the view above the display's gauges.
def stray_squares(frame, x0, y0, x1, y1):
    width, height, pixel = frame
    lit = {(x, y) for (x, y), p in region(frame, x0, y0, x1, y1) if white(p)}
    squares = []
    for x, y in lit:
        if all((x + i, y + j) in lit for i in range(3) for j in range(3)):
            ring = [(x + i, y + j) for i in range(-2, 5) for j in range(-2, 5) if i in (-2, 4) or j in (-2, 4)]
            if not any(p in lit for p in ring):
                squares.append((x + 1, y + 1))
    return squares

squares = stray_squares(load("flare_9500.bmp"), 0.05, 0.05, 0.9, 0.85)
if squares:
    sys.exit(f"stray white squares stand around the low sun at {sorted(squares)}")

# At the finish the sun stands behind the end message's second word; its white letters still read,
# each edged by their dark shadow, where without one they melt into the flare.
finish = load("flare_26000.bmp")
width, height, pixel = finish
letters = [(x, y) for (x, y), p in region(finish, 0.5, 0.28, 0.75, 0.325) if min(p) >= 248]
dark = lambda x, y: max(pixel(x, y)) < 80
edged = sum(1 for x, y in letters if any(dark(x + dx, y + dy) for dx in range(-2, 3) for dy in range(-2, 3)))
if len(letters) < 200 or edged < 0.7 * len(letters):
    sys.exit(f"the stage's end message is washed out by the flare: {edged} of {len(letters)} white pixels edged")

rest, driving = load("rain_7000.bmp"), load("rain_14000.bmp")
bright = lambda p: min(p) >= 170
spray = [sum(count(f, box, bright) for box in SIDES) for f in (rest, driving)]
if spray[1] < 2000 or spray[1] < 5 * spray[0]:
    sys.exit(f"no spray beside the car through the streams: {spray[0]} bright pixels at rest, {spray[1]} driving")
sky = region(driving, *SKY)
grey = sum(p[2] - p[0] for _, p in sky) / len(sky)
clear = sum(p[2] - p[0] for _, p in region(plain, *SKY)) / len(sky)
if grey > 20 or clear < 30:
    sys.exit(f"the rain's fog did not grey the sky: blue over red {grey:.0f} in the rain, {clear:.0f} when clear")

flakes = [{xy for xy, p in region(load(f), *SKY) if min(p) >= 245} for f in ("snow_7000.bmp", "snow_7500.bmp")]
if min(len(f) for f in flakes) < 30:
    sys.exit(f"too few snow flakes in the sky: {[len(f) for f in flakes]}")
if len(flakes[0] ^ flakes[1]) < 30:
    sys.exit("the snow flakes did not fall")

night = load("night_9000.bmp")
sky = region(night, *SKY)
darkness = sum(sum(p) for _, p in sky) / (3 * len(sky))
stars = count(night, SKY, lambda p: max(p) >= 150)
if darkness > 30 or not 10 <= stars <= 3000:
    sys.exit(f"no starry night sky: mean brightness {darkness:.0f}, {stars} bright points")
PY
