#!/usr/bin/env bash
# Two players on one screen, chosen through the menus: novice in the options, so that the set-up
# offers the car that holds the first stage's line; the rally's set-up with two players sharing
# the screen; both names; both service screens, each left by its continue item. The stage must
# count down in both halves, each player driving with their own keyboard's keys (the first
# player's arrows, the second's R), both clocks running together; the first player, a touch of
# steering on the way, finishes first, and that half stops its clock and says so while the other
# runs on until the second player finishes. The stage's replay behind the results turns from the
# first player's car to the second's after ten seconds, and draws each as the player's own car.
# The stage's results, record and standings then list both players at their own places and
# times, and the menu's continue goes on to the second stage's service screen.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

demo_home "$home/demo"

# Virtual keys: 37 left, 38 up, 39 right, 40 down, 13 Return, 27 Escape, 82 R.
t=2600
{
    choose_novice
    rally_for_two 1
    # The count-down takes about seven seconds; both accelerate after it, the second player later.
    echo "$t dump waiting.bmp"
    echo "$((t + 8000)) key 38 down"
    echo "$((t + 10000)) key 82 down"
    echo "$((t + 20000)) dump driving.bmp"
    # Left alone, the first player's car runs wide at the last bend and stops against the stage's
    # edge: a touch to the left keeps it on the road.
    echo "$((t + 28500)) key 37 down"
    echo "$((t + 28750)) key 37 up"
    echo "$((t + 37000)) dump first.bmp"
    echo "$((t + 41000)) dump both.bmp"
    echo "$((t + 46000)) key 38 up"
    echo "$((t + 46000)) key 82 up"
    # Behind the results the stage's replay follows the first player's car, from ten seconds after
    # it started the second player's; both are drawn as the player's own car.
    t=$((t + 47000))
    for s in 2 3 4; do echo "$((t + 1000 * s)) dump one$s.bmp"; done
    for s in 11 12 13; do echo "$((t + 1000 * s)) dump two$s.bmp"; done
    # Return turns the pages a second and a half apart; each is dumped just before the next Return.
    t=$((t + 13500))
    for page in results record standings menu; do
        echo "$t dump $page.bmp"
        key 13 1500
    done
    echo "$((t + 500)) quit"
} >script.txt
run_game "$game"

line=0
for step in 'ENTERING SETUP REPAIR' 'Two Player Game Started' \
    'Using d:\game\NZ\1\NZ1 for path in game' 'Initialising car type 11' 'Initialising car type 11' \
    'ENTERING SETUP REPAIR' 'Program finished normally'; do
    line=$(STEP=$step awk -v from="$line" 'NR > from && index($0, ENVIRON["STEP"]) { print NR; exit }' "$log")
    [ -n "$line" ] || fail "no '$step' in the log after the steps before it"
done

PYTHONPATH=$here python3 - demo/c/qvrally/save/zeVurud.cfg <<'PY'
import sys
from collections import Counter
from frames import hundredths, read_text, region, shows_text

def check(ok, message):
    if not ok:
        sys.exit(message)

settings = open(sys.argv[1], "rb").read()
name = lambda offset: settings[offset:offset + 12].split(b"\0")[0].decode()
check((name(52), name(208)) == ("AMY", "BOB"), f"the settings name the players {name(52)} and {name(208)}")
check(settings[384] & 3 == 1 and settings[386] & 7 == 1, "the settings do not hold a rally on a shared screen")
check(read_text("setup.bmp", 0.4, 0.82, 0.75, 0.89) == "TWOPLAYERS", "the set-up does not show two players")

# Each half has its own clock at its bottom left, and says when its player has finished.
top = lambda name: hundredths(read_text(name, 0.0, 0.405, 0.3, 0.45))
bottom = lambda name: hundredths(read_text(name, 0.0, 0.885, 0.3, 0.93))
complete = lambda name, y: read_text(name, 0.3, y, 0.7, y + 0.1) == "STAGECOMPLETE"

check(top("waiting.bmp") == 0 and bottom("waiting.bmp") == 0, "the two halves do not wait at the start")
driving = top("driving.bmp")
check(driving and driving == bottom("driving.bmp"), "the two clocks do not run together")
check(region("driving.bmp", 0.1, 0.1, 0.9, 0.45) != region("driving.bmp", 0.1, 0.6, 0.9, 0.95),
      "the two halves show the same picture")
first = top("first.bmp")
check(first and first > driving and bottom("first.bmp") > first and not complete("first.bmp", 0.6),
      "the first player's clock did not stop at the finish while the second's ran on")
second = bottom("both.bmp")
check(top("both.bmp") == first and second > first and complete("both.bmp", 0.1) and complete("both.bmp", 0.6),
      "the halves do not both say the stage is complete once both players have finished")

# The players' rows are drawn in the players' colour, each with its place and time; the stage's
# replay runs behind the names.
player = lambda r, g, b: r > 230 and 60 < g < 220 and b < 40
for page in ("results", "standings"):
    rows = [read_text(f"{page}.bmp", 0.0, y / 480, 1.0, (y + 30) / 480, player) for y in (194, 231)]
    check([(row[:1], hundredths(row[-8:])) for row in rows] == [("3", first), ("4", second)] and
          shows_text(f"{page}.bmp", 0.45, 194 / 480, 0.7, 224 / 480, "AMY", player) and
          shows_text(f"{page}.bmp", 0.45, 231 / 480, 0.7, 261 / 480, "BOB", player),
          f"the {page} list the players' rows as {rows}, who finished in {first} and {second}")
check(read_text("record.bmp", 0.3, 0.34, 0.7, 0.38) == "NEWRECORD", "the record page does not show a new record")

# The renderer draws the car the replay follows as the player's own, lit and opaque, whichever
# player's it is; any other car it blends with the scene behind it. The two players' cars are
# alike, so the second player's car must show the paint colours the first player's shows: those
# of many pixels of the followed car's teal paint. Blended, it shows next to none of them.
paint = lambda r, g, b: min(g, b) > r + 20 and abs(g - b) < 40
followed = lambda name: [p for p in region(name, 0.2, 0.25, 0.8, 0.95) if paint(*p)]
first_car = Counter(p for s in (2, 3, 4) for p in followed(f"one{s}.bmp"))
colours = {c for c, n in first_car.items() if n >= 200}
second_car = [sum(1 for p in followed(f"two{s}.bmp") if p in colours) for s in (11, 12, 13)]
check(colours and min(second_car) >= 1000,
      f"the replay draws the second player's car unlike the first's: {second_car} pixels of its paint colours")
check(read_text("menu.bmp", 0.0, 0.93, 1.0, 1.0) == "CONTINUE", "no menu at the bottom after the standings")
PY
