#!/usr/bin/env bash
# The end of a championship, from a game saved before the last rally's super-special stage at the
# middle skill: the slot's number on the command line starts it. The service before the stage
# opens the set-up and repair screen with an hour on its clock and a damaged engine; the engine's
# repair takes its 36 minutes off the clock and the dial, and the screen is left by its continue
# item. The super-special stage is driven against the recorded opponent, whose car stands beside
# the player's at the start and whose recorded time is the runner-up's on the head-to-head page;
# it takes no positions, so no position board stands empty in the corner.
# The end-of-stage pages follow one Return at a time to the final championship, then the podium
# stage runs its three runs, third to first, each captioned, then the podium with the names;
# the credits roll over the finale's replay until Return, and the front end's main menu comes
# back. Its quit item writes the settings: the win has raised the skill and unlocked the bonus.
# Virtual keys: 38 up and 40 down arrows, 37 left arrow, 13 Return.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

demo_home "$home/demo"
"$mkdata" --settings "$home/demo/c/qvrally/save/zeVurud.cfg" mode=championship skill=1
# Britain's sixth stage is next; ten points from the rallies before; the engine at 40 of 256
# with 36 minutes to mend it.
"$mkdata" --saveslot "$home/demo/c/qvrally/save/SAVESLOT0.qvs" country=7 stage=5 skill=1 car=0 points=1:10 repair=3,40,36

press() { echo "$1 key $2 down"; echo "$(($1 + 150)) key $2 up"; }
{
    echo "2900 dump service.bmp"
    # Down the menus to the engine's row of the repairs, and repair it.
    press 3000 38
    press 3300 38
    press 3600 13
    echo "3850 dump repaired.bmp"
    # Back to the bottom menu's continue item.
    press 3900 40
    press 4200 40
    press 4500 13
    echo "9000 dump grid.bmp"
    echo "10000 key 38 down"
    echo "15000 dump superspecial.bmp"
    echo "20500 key 38 up"
    echo "25700 dump headtohead.bmp"
    for k in 0 1 2 3 4 5 6 7 8; do press $((26200 + k * 1000)) 13; done
    echo "36000 dump third.bmp"
    echo "39000 dump second.bmp"
    echo "42000 dump first.bmp"
    echo "46000 dump podium.bmp"
    echo "56000 dump credits.bmp"
    echo "58000 dump credits2.bmp"
    press 61000 13
    echo "67000 dump frontend.bmp"
    press 67500 37
    press 68000 13
    echo "75000 quit"
} >script.txt
QV_HOME=$PWD/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$PWD/script.txt timeout 240 "$game" 0 >/dev/null 2>stderr.txt || {
    echo "Game exited with $?"; tail -c 2000 stderr.txt; exit 1
}
log=$PWD/demo/c/error.txt
fail() { echo "$1"; grep -a -n 'TRYBOOL failed' -A 4 "$log" | head -n 40; exit 1; }
grep -aq 'ENTERING SETUP REPAIR' "$log" || fail "no set-up and repair screen before the stage"
grep -aq 'CLOSING SETUP/REPAIR' "$log" || fail "the set-up and repair screen did not close"
grep -aq 'UK7L1I.SSR) for super special stage' "$log" || fail "no recorded opponent for the super-special stage"
grep -aq 'Started gpreplSuperCPU' "$log" || fail "the opponent's run did not start"
for run in 1 2 3; do
    grep -aq "UK8$run.REP) for podium stage" "$log" || fail "the podium stage's run $run was not loaded"
done
grep -aq 'Loaded finale replay' "$log" || fail "no replay under the credits"
grep -aq '!!! QUIT !!!' "$log" || fail "the front end's quit item did not end the program"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

PYTHONPATH=$here python3 - demo/c/qvrally/save/zeVurud.cfg <<'PY'
import hashlib, sys
from frames import count, hundredths, load, main_menu, read_text, region, white

def near(colour, tolerance=8):
    return lambda r, g, b: all(abs(a - c) <= tolerance for a, c in zip((r, g, b), colour))

clock = near((235, 40, 30))
lit = near((63, 255, 8))
repaired = near((255, 255, 9))
gold = near((240, 186, 0))
yellow = lambda r, g, b: r > 200 and g > 150 and b < 60
scene = lambda name, *box: hashlib.md5(str(region(name, *box)).encode()).hexdigest()

# The service: the clock's minutes and the dial's lit segments fall by the engine's 36 minutes,
# and the engine's bar shows the repaired part.
before = read_text("service.bmp", 0.8, 0.1, 0.858, 0.16, clock)
after = read_text("repaired.bmp", 0.8, 0.1, 0.858, 0.16, clock)
if (before, after) != ("60", "24"):
    sys.exit(f"the service clock shows {before!r} then {after!r} minutes, not 60 then 24")
dial = [count(region(name, 0.06, 0.22, 0.2, 0.42), lit) for name in ("service.bmp", "repaired.bmp")]
if not 2.3 < dial[0] / max(dial[1], 1) < 2.7:
    sys.exit(f"the dial's lit segments went from {dial[0]} to {dial[1]} pixels, not as 60 to 24 minutes")
engine = [count(region(name, 0.53, 0.73, 0.72, 0.755), repaired) for name in ("service.bmp", "repaired.bmp")]
if engine[0] or engine[1] < 200:
    sys.exit(f"the engine's bar shows {engine[0]} then {engine[1]} pixels of repair")

# The opponent's red car stands at the left of the player's on the grid.
red = lambda r, g, b: r > 120 and g < 40 and b < 40
if count(region("grid.bmp", 0.0, 0.62, 0.25, 0.95), red) < 3000:
    sys.exit("no opponent's car beside the player's at the start")

# Driving the super-special stage: none of the position board's rows in the top left corner.
board = count(region("superspecial.bmp", 0.025, 0.03, 0.22, 0.19), lambda r, g, b: (r, g, b) in ((33, 40, 49), (99, 105, 107)))
if board:
    sys.exit(f"a position board stands in the super-special stage's corner ({board} pixels of its rows)")

# Head to head: the player won, the opponent's recorded time is the runner-up's.
if count(region("headtohead.bmp", 0.0, 0.0, 0.5, 0.11), gold) < 500:
    sys.exit("no head-to-head page after the super-special stage")
winner = hundredths(read_text("headtohead.bmp", 0.35, 0.4, 0.65, 0.46, yellow))
runner_up = hundredths(read_text("headtohead.bmp", 0.35, 0.745, 0.65, 0.81))
if winner is None or runner_up is None or not winner < runner_up:
    sys.exit(f"the head-to-head page shows {winner} for the winner and {runner_up} for the runner-up")

# The podium stage's three runs, each captioned with its place and a different name, then the
# podium with the congratulations above the three names.
captions = [scene(name, 0.14, 0.14, 0.45, 0.23) for name in ("third.bmp", "second.bmp", "first.bmp")]
for name in ("third.bmp", "second.bmp", "first.bmp", "podium.bmp"):
    if count(region(name, 0.0, 0.0, 0.6, 0.11), gold) < 500:
        sys.exit(f"no final championship title on {name}")
    if count(region(name, 0.14, 0.14, 0.3, 0.17), yellow) < 40 and name != "podium.bmp":
        sys.exit(f"no place caption on {name}")
if len(set(captions)) != 3:
    sys.exit("the podium stage's three runs are not captioned apart")
if count(region("podium.bmp", 0.25, 0.13, 0.75, 0.2), yellow) < 300:
    sys.exit("no congratulations over the podium")
for box in ((0.05, 0.77, 0.35, 0.84), (0.65, 0.82, 0.95, 0.89)):
    if count(region("podium.bmp", *box), white) < 150:
        sys.exit(f"no name on the podium at {box}")

# The podium cars as the finale's camera sees them: pixels of body paint and of tyres joined
# into blobs, blobs side by side taken as one car. A car is paint with its tyres; tyres with no
# paint are a car's wheels standing without its body.
def podium_cars(name):
    paint = lambda r, g, b: r > 150 and b < 70 and r - g > 60
    tyre = lambda r, g, b: max(r, g, b) < 30
    width, height, pixel = load(name)
    box = {(x, y): pixel(x, y) for y in range(int(0.4 * height), int(0.65 * height))
           for x in range(int(0.2 * width), int(0.85 * width))}
    todo = {xy for xy, p in box.items() if paint(*p) or tyre(*p)}
    blobs = []
    while todo:
        stack, members = [todo.pop()], []
        while stack:
            x, y = stack.pop()
            members.append(box[x, y] + (x,))
            for step in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                if step in todo:
                    todo.remove(step)
                    stack.append(step)
        if len(members) >= 8:
            blobs.append(members)
    blobs.sort(key=lambda members: min(m[3] for m in members))
    cars = []
    for members in blobs:
        if cars and min(m[3] for m in members) <= max(m[3] for m in cars[-1]) + 4:
            cars[-1] += members
        else:
            cars.append(members)
    painted = lambda members: [m for m in members if paint(*m[:3])]
    wheels = [c for c in cars if len(painted(c)) < 5 and sum(tyre(*m[:3]) for m in c) >= 25]
    whole = [c for c in cars if len(painted(c)) >= 20 and sum(tyre(*m[:3]) for m in c) >= 15]
    green = lambda members: sorted(m[1] for m in painted(members))[len(painted(members)) // 2]
    return [green(c) for c in whole], len(wheels)

# The third's run shows its car alone, with its own wheels; the podium shows the three cars
# apart, each whole, the third's car on the right under its name.
third_cars, third_wheels = podium_cars("third.bmp")
if len(third_cars) != 1 or third_wheels:
    sys.exit(f"the third's run shows {len(third_cars)} whole cars and {third_wheels} sets of wheels without a body")
podium_paints, podium_wheels = podium_cars("podium.bmp")
if len(podium_paints) != 3 or podium_wheels:
    sys.exit(f"the podium shows {len(podium_paints)} whole cars apart and {podium_wheels} sets of wheels without a body")
if abs(podium_paints[2] - third_cars[0]) > 25:
    sys.exit(f"the podium's right-hand car is not the third's (paint green {podium_paints[2]}, not {third_cars[0]})")

# The credits roll in yellow over the finale's replay, without the pages' black band.
for name in ("credits.bmp", "credits2.bmp"):
    if count(region(name, 0.0, 0.0, 1.0, 0.1), lambda r, g, b: r + g + b < 10) > 1000:
        sys.exit(f"the pages' black band is still over {name}")
    if count(region(name, 0.0, 0.3, 1.0, 1.0), near((255, 255, 0), 40)) < 300:
        sys.exit(f"no credits on {name}")
if scene("credits.bmp", 0.0, 0.3, 1.0, 1.0) == scene("credits2.bmp", 0.0, 0.3, 1.0, 1.0):
    sys.exit("the credits do not move")

if not main_menu("frontend.bmp"):
    sys.exit("the game did not hand back to the front end")

# The championship won at the middle skill raises the skill and unlocks the bonus.
settings = open(sys.argv[1], "rb").read()
skill, bonus = settings[32], settings[43]
if (skill >> 3) & 3 != 2 or not skill & 0x80 or not bonus & 1:
    sys.exit(f"the settings hold skill byte {skill:#x} and bonus byte {bonus:#x} after the win")
PY
