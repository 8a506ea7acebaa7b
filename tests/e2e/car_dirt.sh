#!/usr/bin/env bash
# The player's car gathering dirt in a time trial on the generated gravel stage, seen from the chase
# camera, in two headless runs (accelerator held, no steering until the road bends away and the car
# runs into the rail on its right):
# - by day: the car's paint is clean at the start and dusty after a few seconds on the gravel; a
#   tap of left steering after the blow swings the car's tail against the rail, which it scrapes
#   along, and grey scrape lines cross the paint and the white band of its right side, seen as the
#   car then circles right; its left side, seen as it first circles left, stays without them;
# - at night: both tail lamps shine until the blow against the rail smashes the lamps of the right
#   side, which then stay dark while the left ones shine on.
# Headless runs repeat exactly, so each check holds on every frame it looks at.
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"

demo_home "$home/demo"
past_first_run "$home/demo"

# run <name> <script> <settings...>: the stage named on the command line, frames named <name>_<ms>.
run() {
    local name=$1 script=$2
    shift 2
    "$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg stage=GR1 car=0 "$@"
    sed "s/dump /dump ${name}_/" "$script" >"$name.script"
    rm -f demo/c/error.txt
    QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/$name.script timeout 240 "$game" \
        'd:\game\GR\1\GR1.c3d' >/dev/null 2>stderr.txt || {
        echo "$name: Game exited with $?"; tail -c 2000 stderr.txt; exit 1
    }
    cp demo/c/error.txt "$name.log"
    grep -aq 'Program finished normally' "$name.log" || { echo "$name: the program did not finish normally"; exit 1; }
}

# Times on the program's clock: the count-down ends a little after 10 s; the car reaches the rail
# at about 13.5 s, its tail scrapes along it from about 14.3 s to 15.4 s; circling left its left
# side faces the camera from about 16.5 s, circling right its right side from about 18.5 s.
drive() {
    echo "8480 key 38 down"
    echo "13960 key 37 down"
    echo "14300 key 37 up"
    echo "15600 key 37 down"
    echo "17200 key 37 up"
    echo "17200 key 39 down"
}
{
    drive
    for t in 9000 13000 $(seq 16500 250 17750) $(seq 18750 250 20000); do echo "$t dump $t.bmp"; done
    echo "20100 quit"
} >day.txt
{
    drive
    for t in $(seq 11500 500 13000) $(seq 14000 500 15500); do echo "$t dump $t.bmp"; done
    echo "15600 quit"
} >night.txt
run day day.txt
run night night.txt night=1

for log in day.log night.log; do
    for line in 'Storing Clean Texture' 'End of InitialiseMuddyWheels.' 'InitialiseAllLights' 'Lights initialised'; do
        grep -aqF "$line" "$log" || { echo "${log%.log}: no '$line' in the log"; exit 1; }
    done
done

PYTHONPATH=$(dirname "$0") python3 - <<'PY'
import sys
from frames import load

# Where the chase camera keeps the car.
CAR = (0.25, 0.45, 0.75, 0.95)


def pixels(path):
    width, height, pixel = load(path)
    xs = range(int(CAR[0] * width), int(CAR[2] * width))
    ys = range(int(CAR[1] * height), int(CAR[3] * height))
    return pixel, xs, ys


# The red paint, and the paint a few dust stamps have moved towards the dust's colour: still far
# redder than the road, but with more green than blue. The tail's orange lamp squares count too,
# which the clean car's share shows.
def paint(r, g, b):
    return r >= 120 and r >= 2 * g and r >= 2 * b


def dusted(r, g, b):
    return paint(r, g, b) and g >= 0.16 * r and g >= b + 6


def dusted_share(path):
    pixel, xs, ys = pixels(path)
    seen = [pixel(x, y) for y in ys for x in xs]
    painted = sum(1 for p in seen if paint(*p))
    return sum(1 for p in seen if dusted(*p)) / max(painted, 1)


start, dusty = dusted_share("day_9000.bmp"), dusted_share("day_13000.bmp")
if dusty < 0.2 or dusty < 3 * start:
    sys.exit(f"the car did not get dusty on the gravel: {start:.2f} of its paint dusted at the start, {dusty:.2f} later")


# A scrape line: a thin mid grey, no bluer than it is red (the grille and the glass are bluish),
# with the red paint or the white band both above and below it within two pixels. The band is
# told by its light grey, brighter than the line by a third at least, however the side is lit.
def grey(r, g, b):
    return max(r, g, b) - min(r, g, b) <= 16 and 35 <= max(r, g, b) <= 115 and b <= r + 4


def scrape_pixels(path):
    pixel, xs, ys = pixels(path)

    def line(x, y):
        p = pixel(x, y)
        if not grey(*p):
            return False

        def body(q):
            return paint(*q) or (max(q) - min(q) <= 30 and min(q) >= 100 and max(p) <= 0.75 * min(q))

        return any(body(pixel(x, y - d)) for d in (1, 2)) and any(body(pixel(x, y + d)) for d in (1, 2))

    return sum(1 for y in ys for x in xs if line(x, y))


# The control is the same car's other side, dusty as well but never against a rail: each frame of
# the scraped side shows several times the few grey line pixels any frame of the other side does.
other = [scrape_pixels(f"day_{t}.bmp") for t in range(16500, 17751, 250)]
scraped = [scrape_pixels(f"day_{t}.bmp") for t in range(18750, 20001, 250)]
if max(other) > 15 or min(scraped) < 30 or min(scraped) < 3 * max(other):
    sys.exit(f"no scrape lines on the car's right side after the rail: {scraped} grey line pixels, "
             f"{other} on its left side")


# Lit tail lamps at night: red far brighter than the dark paint, gathered into groups across the
# view (pixels less than 12 columns apart belong to one group).
def lamp_groups(path):
    pixel, xs, ys = pixels(path)
    columns = sorted(x for y in ys for x in xs if (lambda r, g, b: r >= 90 and r >= 4 * max(g, b))(*pixel(x, y)))
    groups = []
    for x in columns:
        if groups and x - groups[-1][-1] <= 12:
            groups[-1].append(x)
        else:
            groups.append([x])
    return [len(g) for g in groups if len(g) >= 3]


lit = [lamp_groups(f"night_{t}.bmp") for t in range(11500, 13001, 500)]
smashed = [lamp_groups(f"night_{t}.bmp") for t in range(14000, 15501, 500)]
if any(len(g) != 2 for g in lit):
    sys.exit(f"the two tail lamps did not shine at night: lamp groups of {lit} pixels")
if any(len(g) != 1 for g in smashed):
    sys.exit(f"a tail lamp did not go dark after the blow: lamp groups of {smashed} pixels")
print(f"dusted paint {start:.2f} -> {dusty:.2f}; scrape line pixels {scraped}, other side {other}; "
      f"lamps {lit} -> {smashed}")
PY
