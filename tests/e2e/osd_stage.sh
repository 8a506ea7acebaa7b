#!/usr/bin/env bash
# The on-screen display over the generated stage named on the command line, headless, with
# settings files written by the data generator:
# - a classic-layout car at 640x480, the chosen car in its own white paint, against a stored
#   record that is hard to beat at every odd split and easy at every even one: the count-down
#   shows 5, 4, 3, 2, 1 and then the start sign; the rev needle swings right when the
#   accelerator is held during the count-down; the gap to the record flashes up red and green at
#   the splits and the progress bar colours the splits passed;
# - the modern and the classic layout at 320x240, 640x480 and 800x600, each drawn in its place;
# - the cockpit view, its car's body not drawn, its interior moving as the wheel is turned;
# - on the stage at its own length, whose co-driver calls a bend, the gap at a split printed clear
#   of the call's arrow below it.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

demo_home "$home/demo"

# run <name> <script> <settings...>: one stage from the command line, frames named <name>-<ms>,
# in the home named by stage_home (demo unless set).
run() {
    local name=$1 script=$2 folder=${stage_home:-demo}
    shift 2
    "$mkdata" --settings $folder/c/qvrally/save/zeVurud.cfg "$@"
    # The times below leave out the front end's start-up before it hands over to the stage: 480 ms
    # of the virtual clock, added here. The frames keep the names of the times given.
    awk -v startup=480 '{ $1 += startup; print }' "$script" | sed "s/dump /dump $name-/" >"$name.script"
    QV_HOME=$home/$folder QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/$name.script timeout 120 "$game" 'd:\game\AU\1\AU1.c3d' \
        >/dev/null 2>stderr.txt || { echo "$name: Game exited with $?"; tail -c 2000 stderr.txt; exit 1; }
    grep -aq 'Program finished normally' $folder/c/error.txt || { echo "$name: the program did not finish normally"; exit 1; }
}

{
    echo "4800 dump 4800.bmp"
    echo "5000 key 38 down"
    for t in $(seq 5000 200 10200); do echo "$t dump $t.bmp"; done
    for t in $(seq 11000 500 17000); do echo "$t dump $t.bmp"; done
    echo "17100 quit"
} >race.txt
run race race.txt screen=2 car=4 record=100,9000,100,9000,100,9000,100,9000

printf '5000 key 38 down\n5700 dump 5700.bmp\n5800 quit\n' >layout.txt
for screen in 0 2 3; do
    run "modern$screen" layout.txt screen=$screen car=0
    run "classic$screen" layout.txt screen=$screen car=3
done

printf '8000 key 38 down\n11000 dump 11000.bmp\n11100 quit\n' >straight.txt
printf '8000 key 38 down\n10000 key 37 down\n11000 dump 11000.bmp\n11100 quit\n' >turned.txt
run straight straight.txt screen=2 car=0 view=4
run turned turned.txt screen=2 car=0 view=4

demo_home "$home/full" full
printf '5000 key 38 down\n28500 dump 28500.bmp\n28750 dump 28750.bmp\n28800 quit\n' >calls.txt
stage_home=full run calls calls.txt screen=2 car=4

python3 - <<'PY'
import struct, sys

def load(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    height = abs(height)
    stride = (width * 3 + 3) & ~3
    def pixel(x, y):  # y from the top; the rows are stored bottom-up
        at = offset + stride * (height - 1 - y) + 3 * x
        return data[at + 2], data[at + 1], data[at]
    return width, height, pixel

def points(frame, x0, y0, x1, y1, test, step=1):
    width, height, pixel = frame
    return [(x, y) for y in range(int(y0 * height), int(y1 * height), step)
            for x in range(int(x0 * width), int(x1 * width), step) if test(pixel(x, y))]

def near(colour, tolerance):
    return lambda c: all(abs(a - b) <= tolerance for a, b in zip(c, colour))

failures = []
def check(ok, message):
    if not ok:
        failures.append(message)

# The count-down: each step's digit appears at full size and shrinks; the first frame of each
# step is read against the generator's 5x7 glyphs, trimmed to their lit cells.
GLYPHS = {
    "1": [0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E], "2": [0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F],
    "3": [0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E], "4": [0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02],
    "5": [0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E],
}
def trimmed(rows):
    cells = [[(r >> (4 - c)) & 1 for c in range(5)] for r in rows]
    used = [c for c in range(5) if any(row[c] for row in cells)]
    return [row[used[0]:used[-1] + 1] for row in cells]

def read_digit(frame):
    lit = set(points(frame, 0.1, 0, 0.8, 1, lambda c: c[0] > 200 and c[1] > 150 and c[2] < 110, 2))
    if len(lit) < 400:
        return None, len(lit)
    xs = [x for x, _ in lit]
    ys = [y for _, y in lit]
    best, score = None, -1
    for digit, rows in GLYPHS.items():
        cells = trimmed(rows)
        h, w = len(cells), len(cells[0])
        agree = 0
        for r in range(h):
            for c in range(w):
                x = min(xs) + (max(xs) - min(xs)) * (c + 0.5) / w
                y = min(ys) + (max(ys) - min(ys)) * (r + 0.5) / h
                on = any((int(x) + dx - int(x) % 2, int(y) + dy - int(y) % 2) in lit for dx in (0, 2) for dy in (0, 2))
                agree += on == bool(cells[r][c])
        if agree / (h * w) > score:
            best, score = digit, agree / (h * w)
    return (best if score > 0.85 else None), len(lit)

race = {t: load(f"race-{t}.bmp") for t in [4800] + list(range(5000, 10201, 200)) + list(range(11000, 17001, 500))}
digits, previous = [], 0
for t in range(5000, 9401, 200):
    digit, size = read_digit(race[t])
    if digit is not None and size > previous * 1.5:
        digits.append(digit)
    previous = size
check(digits == ["5", "4", "3", "2", "1"], f"the count-down showed {digits}, not 5 4 3 2 1")
go = [t for t in range(5000, 10201, 200) if len(points(race[t], 0.2, 0.2, 0.8, 0.8, near((20, 120, 40), 40), 4)) > 300]
check(go and go[0] > 8600, f"no start sign after the count-down (frames {go})")

# The needle: held at rest before the accelerator, swung right with the engine revved during
# the count-down. It is the orange line over the dial at the bottom right.
def needle_x(frame):
    pts = points(frame, 0.66, 0.86, 0.99, 1.0, lambda c: c[0] > 235 and 95 < c[1] < 145 and c[2] < 60)
    return sum(x for x, _ in pts) / len(pts) if pts else None
rest, revved = needle_x(race[4800]), needle_x(race[6000])
check(rest is not None and revved is not None and revved > rest + 30,
      f"the rev needle did not swing with the revs ({rest} at rest, {revved} revved)")

# The gap to the record at the top: red where the record was faster, green where it was slower.
def gap_colour(frame):
    red = len(points(frame, 0.3, 0.03, 0.7, 0.12, lambda c: c[0] > 200 and c[1] < 100 and c[2] < 80))
    green = len(points(frame, 0.3, 0.03, 0.7, 0.12, lambda c: c[1] > 200 and c[0] < 120 and c[2] < 80))
    return "red" if red > 100 else "green" if green > 100 else None
gaps = [gap_colour(race[t]) for t in range(11000, 17001, 500)]
shown = [g for i, g in enumerate(gaps) if g and (i == 0 or gaps[i - 1] != g)]
check(shown[:4] == ["red", "green", "red", "green"], f"the gaps to the record showed {shown}")
bar = race[17000]
sections_red = len(points(bar, 0.96, 0.02, 0.99, 0.7, lambda c: c[0] > 150 and c[1] < 110 and c[2] < 110))
sections_green = len(points(bar, 0.96, 0.02, 0.99, 0.7, lambda c: c[1] > 150 and c[0] < 140 and c[2] < 140))
check(sections_red > 20 and sections_green > 20, "the progress bar does not colour the splits passed")

# Each layout in its place at each size: the modern gauge's dark panels and lit rev segments at
# the bottom right, the classic dial's arc and needle along the bottom; the frame's left line.
for screen, size in ((0, 320), (2, 640), (3, 800)):
    for layout in ("modern", "classic"):
        frame = load(f"{layout}{screen}-5700.bmp")
        width, height, _ = frame
        where = f"{layout} at {width}x{height}"
        check(width == size, f"{where}: the screen is not {size} wide")
        area = width * height / (640 * 480)
        line = points(frame, 0.01, 0.1, 0.035, 0.9, near((150, 165, 190), 30))
        check(len(line) > 100 * area, f"{where}: no frame line on the left ({len(line)})")
        if layout == "modern":
            panel = points(frame, 0.75, 0.83, 1.0, 1.0, near((28, 32, 42), 10))
            segments = points(frame, 0.76, 0.72, 1.0, 1.0, lambda c: c[1] > 150 and c[2] < 90)
            check(len(panel) > 2500 * area, f"{where}: no gauge panel ({len(panel)})")
            check(len(segments) > 300 * area, f"{where}: no lit rev segments ({len(segments)})")
        else:
            dial = points(frame, 0.55, 0.85, 1.0, 1.0, near((28, 32, 42), 10))
            needle = points(frame, 0.66, 0.86, 0.99, 1.0, lambda c: c[0] > 235 and 95 < c[1] < 145 and c[2] < 60)
            check(len(dial) > 2000 * area, f"{where}: no dial ({len(dial)})")
            check(len(needle) > 20 * area, f"{where}: no needle ({len(needle)})")

# The cockpit: no red body in front of the eye as the chase view has, and the interior follows
# the wheel.
chase = load("modern2-5700.bmp")
straight = load("straight-11000.bmp")
turned = load("turned-11000.bmp")
red_body = lambda f: len(points(f, 0.35, 0.55, 0.65, 0.9, lambda c: c[0] > 150 and c[1] < 60 and c[2] < 60))
check(red_body(chase) > 2000, "the chase view does not show the red car")
white_body = len(points(race[4800], 0.35, 0.55, 0.65, 0.9, lambda c: min(c) > 190))
check(white_body > 2000 and red_body(race[4800]) < 200,
      f"the chase view does not show the chosen white car ({white_body} white, {red_body(race[4800])} red pixels)")
check(red_body(straight) < 200, f"the cockpit view draws the car's body ({red_body(straight)} red pixels)")
dark = lambda f: set(points(f, 0.1, 0.3, 0.9, 1.0, lambda c: max(c) < 40, 2))
moved = len(dark(straight) ^ dark(turned))
check(len(dark(straight)) > 500 and moved > 500, f"the interior did not follow the wheel ({moved} pixels moved)")

# The gap at a split is printed across the top of the call icon's place; the arrow stands below it.
for t in (28500, 28750):
    frame = load(f"calls-{t}.bmp")
    gap = points(frame, 0.35, 0.0, 0.65, 0.2, lambda c: (c[1] > 200 and c[0] < 120) or (c[0] > 200 and c[1] < 100))
    arrow = points(frame, 0.45, 0.0, 0.55, 0.2, lambda c: min(c) > 150)
    check(len(gap) > 100 and len(arrow) > 50, f"calls at {t} ms: no gap and arrow to compare ({len(gap)}, {len(arrow)})")
    if gap and arrow:
        check(max(y for _, y in gap) < min(y for _, y in arrow),
              f"calls at {t} ms: the arrow (from row {min(y for _, y in arrow)}) reaches into the gap's line "
              f"(to row {max(y for _, y in gap)})")

if failures:
    sys.exit("\n".join(failures))
PY
