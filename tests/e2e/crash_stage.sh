#!/usr/bin/env bash
# Time trials driven headless with the accelerator held, on the open road of the first demo stage
# and on the second stage: the same road with an obstacle course of cones, a straw bale and a rock
# on the car's path and moving scenery beside it. The course is driven twice, with damage and
# with the no-damage option, from one settings file. The course must be set up from the stage's
# files; the cones the car drives through must fly ahead of it and settle on their sides, where
# the car comes upon them again; the two runs must show the same frames until the car's first
# blow, which must then show on the car and next to nowhere else; the course must slow the car
# (it finishes later than on the open road) and the damage must make it drive worse (it finishes
# later than the car that took no damage).
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

demo_home "$work/demo"
"$mkdata" --settings settings.cfg

# Frames every other tick through the cones, every tick around the first blows and around the
# finish, and every quarter second across the open road's finish.
{
    echo "8480 key 38 down"
    for t in $(seq 11400 80 13160); do echo "$t dump knock$t.bmp"; done
    for t in $(seq 13080 40 13880); do echo "$t dump blow$t.bmp"; done
    for t in $(seq 25080 40 25880); do echo "$t dump finish$t.bmp"; done
    echo "26080 quit"
} >course.txt
{
    echo "8480 key 38 down"
    for t in $(seq 22480 250 25480); do echo "$t dump finish$t.bmp"; done
    echo "25680 quit"
} >open.txt

# run <name> <stage> <script>: a copy of the demo home for the run, its frames in a folder.
run() {
    mkdir -p "$1"
    cp -a demo "$1/home"
    [ -f settings.cfg ] && cp settings.cfg "$1/home/c/qvrally/save/zeVurud.cfg"
    (cd "$1" && QV_HOME=$work/$1/home QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$work/$3 timeout 240 "$game" "$2" \
        >/dev/null 2>stderr.txt) || {
        echo "Game exited with $? on $2"; tail -c 2000 "$1/stderr.txt"; exit 1
    }
    local log=$1/home/c/error.txt
    grep -aq 'Program finished normally' "$log" || { echo "$1: the program did not finish normally"; exit 1; }
    grep -aq 'moving objects deactivated' "$log" && { echo "$1: the moving scenery was switched off"; exit 1; }
    return 0
}

run damaged 'd:\game\AU\2\AU2.c3d' course.txt
log=damaged/home/c/error.txt
grep -aq 'Number of loaded moving objects: 13' "$log" || {
    echo "the course's knock-able objects were not set up"; grep -a 'moving objects' "$log"; exit 1
}
grep -aq 'Block = ' "$log" || { echo "no knock-able object was filed in a track block"; exit 1; }

# The same settings with the no-damage option: bit 4 of the game record's byte 46.
python3 - settings.cfg settings.cfg <<'PY'
import sys
record = bytearray(open(sys.argv[1], "rb").read())
record[46] |= 0x10
open(sys.argv[2], "wb").write(record)
PY
run undamaged 'd:\game\AU\2\AU2.c3d' course.txt
rm settings.cfg
run open 'd:\game\AU\1\AU1.c3d' open.txt

PYTHONPATH=$(dirname "$0") python3 - <<'PY'
import glob, hashlib, re, sys
from frames import load

def frames(folder, prefix):
    paths = glob.glob(f"{folder}/{prefix}*.bmp")
    return sorted(paths, key=lambda p: int(re.search(r"(\d+)\.bmp$", p).group(1)))

def stamp(path):
    return int(re.search(r"(\d+)\.bmp$", path).group(1))

# The stage time at the bottom left, told by the places of its white pixels.
def stage_time(path):
    width, height, pixel = load(path)
    ink = [(x, y) for y in range(int(0.885 * height), int(0.93 * height)) for x in range(int(0.3 * width))
           if min(pixel(x, y)) >= 248]
    return hashlib.md5(str(ink).encode()).hexdigest()

# The first frame whose stage time is the one of the frame before: the finish.
def finish(folder):
    paths = frames(folder, "finish")
    for earlier, later in zip(paths, paths[1:]):
        if stage_time(earlier) == stage_time(later):
            return stamp(earlier)
    sys.exit(f"{folder}: the stage time never stopped between {stamp(paths[0])} and {stamp(paths[-1])} ms")

# The chase camera keeps the car in this box of the view, with the dust its wheels throw up down
# to the bottom edge: a blow that changes how the car moves changes its dust as well.
def in_car(x, y, width, height):
    return 0.3 * width <= x < 0.7 * width and 0.5 * height <= y

# The pixels that differ on the car, and the most that differ in any 16-pixel square around it.
def differences(a, b):
    width, height, pa = load(a)
    _, _, pb = load(b)
    car = 0
    around = {}
    for y in range(height):
        for x in range(width):
            if pa(x, y) != pb(x, y):
                if in_car(x, y, width, height):
                    car += 1
                else:
                    square = (x // 16, y // 16)
                    around[square] = around.get(square, 0) + 1
    return car, max(around.values(), default=0)

damaged = frames("damaged", "blow")
undamaged = frames("undamaged", "blow")
if len(damaged) < 10 or len(damaged) != len(undamaged):
    sys.exit("the blow frames were not all dumped")
first = None
for a, b in zip(damaged, undamaged):
    car, around = differences(a, b)
    if car or around:
        first = (stamp(a), car, around)
        break
if first is None:
    sys.exit("the damaged car looked the same as the undamaged one around the course")
if first[0] == stamp(damaged[0]):
    sys.exit("the two runs differed before the first blow")
# The car the camera follows moves a hair differently after the blow, and the view around the box
# with it: texels of the ground sampled a hair apart, stray pixels here and there, but nowhere a
# patch of them.
if first[1] < 50 or first[2] > 16:
    sys.exit(f"at {first[0]} ms the blow changed {first[1]} pixels of the car and {first[2]} of a 16-pixel square around it")

# The lit cones: orange with next to no blue (the road has more green and blue, the car no green),
# as the size, width and height of each patch of them.
def cones(path):
    width, height, pixel = load(path)
    cone = lambda r, g, b: r > 120 and b < 45 and 0.3 * r < g < 0.7 * r
    dots = {(x, y) for y in range(0, int(0.85 * height), 2) for x in range(0, int(0.9 * width), 2) if cone(*pixel(x, y))}
    patches = []
    while dots:
        stack, patch = [dots.pop()], []
        while stack:
            x, y = stack.pop()
            patch.append((x, y))
            for n in ((x + 2, y), (x - 2, y), (x, y + 2), (x, y - 2)):
                if n in dots:
                    dots.remove(n)
                    stack.append(n)
        xs, ys = [x for x, _ in patch], [y for _, y in patch]
        patches.append((len(patch), max(xs) - min(xs) + 2, max(ys) - min(ys) + 2))
    return patches

# The cones fill the view as the car drives through their rows and fall behind it; those it
# knocked ahead come into view again, one lying on its side where it settled.
knocks = frames("damaged", "knock")
seen = [sum(n for n, _, _ in cones(p)) for p in knocks]
passed = next((i for i in range(1, len(seen)) if max(seen[:i]) > 1000 and seen[i] < 40), None)
if passed is None:
    sys.exit(f"the car did not drive through the cones: {seen}")
lying = [stamp(p) for p in knocks[passed:] if any(n >= 300 and w > h for n, w, h in cones(p))]
if not lying:
    sys.exit(f"no knocked cone lies ahead of the car after it drove through them at {stamp(knocks[passed])} ms")

open_road, course, worse = finish("open"), finish("undamaged"), finish("damaged")
if not open_road < course:
    sys.exit(f"the course did not slow the car: finished at {course} ms against {open_road} ms on the open road")
if not course < worse:
    sys.exit(f"the damaged car did not drive worse: finished at {worse} ms against {course} ms")
print(f"a knocked cone lies ahead at {lying[0]} ms; first blow at {first[0]} ms: {first[1]} pixels of the car; finished at {open_road} ms on the open road, "
      f"{course} ms through the course and {worse} ms damaged")
PY
