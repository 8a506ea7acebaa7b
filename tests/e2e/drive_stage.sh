#!/usr/bin/env bash
# A time trial driven headless on the generated stage named on the command line, from the
# count-down through the splits to the finish. The front end hands over at once; on the straight
# demo stage the script holds the accelerate key (the first keyboard's up arrow) from before the
# start signal, so that the car launches off the line with its driven wheels spinning, and dumps
# a frame every half second until the end-of-stage pages come up after the finish, then presses
# Return through the results, the new stage record and the menu's continue, and the game leaves the
# stage by itself. The frames of the stage must show the car in the picture and moving, the
# stage time running and then stopped at the finish, and the split times flashing up as the car
# passes the splits; the front end's main menu must come back and the program end normally.
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"

demo_home "$home/demo"

{
    echo "8480 key 38 down"
    for t in $(seq 8480 500 26980); do echo "$t dump frame$t.bmp"; done
    echo "27480 key 38 up"
    for t in 31480 32980 34480; do echo "$t key 13 down"; echo "$((t + 200)) key 13 up"; done
    for t in 38000 39000 40000; do echo "$t dump menu$t.bmp"; done
    echo "41000 quit"
} >script.txt
QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 240 "$game" 'd:\game\AU\1\AU1.c3d' \
    >/dev/null 2>stderr.txt || {
    echo "Game exited with $?"; tail -c 2000 stderr.txt; exit 1
}

log=$home/demo/c/error.txt
[ -f "$log" ] || { echo "no log at $log"; exit 1; }
fail() { echo "$1"; grep -a -n 'TRYBOOL failed\|could not' "$log" | head -n 20; exit 1; }

grep -aq 'controller 0 type = ' "$log" || fail "the front end did not look for controllers"
grep -aq 'ONE PLAYER GAME STARTED' "$log" || fail "no time trial started"
grep -aq 'AU1.obj' "$log" || fail "the stage named on the command line was not loaded"
grep -aq 'LOADED TRACK AND HEIGHT DATA' "$log" || fail "the stage's track was not loaded"
grep -aq 'could not be loaded' "$log" && fail "the stage did not load"
grep -aq 'Setting initial shadow position' "$log" || fail "the race never ticked"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$(dirname "$0") python3 - menu*.bmp frame*.bmp <<'PY'
import hashlib, re, sys
from frames import load

def region(frame, x0, y0, x1, y1):
    width, height, pixel = frame
    return [pixel(x, y) for y in range(int(y0 * height), int(y1 * height))
            for x in range(int(x0 * width), int(x1 * width))]

def white(pixels):
    return [i for i, (r, g, b) in enumerate(pixels) if min(r, g, b) >= 248]

def cyan(pixels):
    return [i for i, (r, g, b) in enumerate(pixels) if r < 100 and g > 240 and b > 240]

def red(pixels):
    return [i for i, (r, g, b) in enumerate(pixels) if r > 150 and g < 80 and b < 80]

# Text is told from the scene behind it by its own pixels: their places make its signature.
def text(pixels, ink):
    return hashlib.md5(str(ink(pixels)).encode()).hexdigest()

def digest(pixels):
    return hashlib.md5(bytes(v for p in pixels for v in p)).hexdigest()

# When the game is over the front end starts again: its main menu shows the game's name in
# yellow across the top.
def menu(frame):
    return sum(1 for p in region(frame, 0.25, 0.02, 0.75, 0.09) if p == (250, 220, 40)) > 300
if not any(menu(load(p)) for p in sys.argv[1:] if p.startswith("menu")):
    sys.exit("the main menu did not come back after the game")

paths = sorted((p for p in sys.argv[1:] if p.startswith("frame")), key=lambda p: int(re.search(r"(\d+)", p).group(1)))
frames = [load(p) for p in paths]
if len(paths) < 20:
    sys.exit(f"only {len(paths)} frames of the stage were dumped")
# The stage time sits at the bottom left, the time at the last split 24 lines above it, and the
# chase camera keeps the car in the lower middle of the view.
times = [region(f, 0.0, 0.885, 0.3, 0.93) for f in frames]
splits = [region(f, 0.0, 0.835, 0.3, 0.88) for f in frames]
scene = [region(f, 0.3, 0.25, 0.7, 0.85) for f in frames]
car = [region(f, 0.35, 0.5, 0.65, 0.9) for f in frames]

shown = [i for i, t in enumerate(times) if len(white(t)) > 20]
if not shown:
    sys.exit("the stage time is never drawn")
changes = sum(1 for i, j in zip(shown, shown[1:]) if text(times[i], white) != text(times[j], white))
if changes < 10:
    sys.exit(f"the stage time changed only {changes} times while the car drove")
tail = [text(times[i], white) for i in shown[-3:]]
if len(set(tail)) != 1:
    sys.exit("the stage time did not stop at the finish: the last frames show different times")

flashed = [i for i, s in enumerate(splits) if len(cyan(s)) > 20]
if not flashed or flashed[0] <= shown[0]:
    sys.exit("no split time flashed up after the start")
if len(set(text(splits[i], cyan) for i in flashed)) < 3:
    sys.exit("fewer than three different split times were shown")

hidden = [paths[i] for i, c in enumerate(car) if len(red(c)) < 500]
if hidden:
    sys.exit(f"the red car is not in the middle of the view in {', '.join(hidden)}")
moving = sum(1 for a, b in zip(scene, scene[1:]) if digest(a) != digest(b))
if moving < len(scene) // 2:
    sys.exit(f"the view changed in only {moving} of {len(scene) - 1} frame steps")
PY
