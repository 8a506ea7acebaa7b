#!/usr/bin/env bash
# Two players taking turns, chosen through the menus: novice in the options, as for the shared
# screen; the rally's set-up with the players' arrangement turned twice; both names; both service
# screens. The first player drives the first stage to its finish and sees their own result; the
# menu's continue then hands the stage to the second player, whose turn must count down again on
# a stage that is drawn (leaving the first turn once reset the new turn's screen, which then drew
# nothing and failed every frame), and whose finish brings the stage's results, record and
# standings with both players at their own times, and the second stage's service screen.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

demo_home "$home/demo"

# Virtual keys: 38 up, 39 right, 40 down, 13 Return, 27 Escape, 82 R.
t=2600
{
    choose_novice
    rally_for_two 2
    # Each turn counts down for about seven seconds; the player accelerates after it.
    echo "$t dump first0.bmp"
    echo "$((t + 8000)) key 38 down"
    echo "$((t + 20000)) dump first1.bmp"
    # As on the shared screen, a touch to the left keeps the car off the edge at the last bend.
    echo "$((t + 28500)) key 37 down"
    echo "$((t + 28750)) key 37 up"
    echo "$((t + 38000)) key 38 up"
    t=$((t + 47000))
    echo "$t dump first.bmp"
    key 13 1500
    echo "$t dump handover.bmp"
    key 13 1500
    echo "$t dump second0.bmp"
    echo "$((t + 9000)) key 82 down"
    echo "$((t + 20000)) dump second1.bmp"
    echo "$((t + 42000)) key 82 up"
    # Return turns the pages a second and a half apart; each is dumped just before the next Return.
    t=$((t + 47000))
    for page in second results record standings menu; do
        echo "$t dump $page.bmp"
        key 13 1500
    done
    echo "$((t + 500)) quit"
} >script.txt
run_game "$game"

line=0
for step in 'ENTERING SETUP REPAIR' 'ONE PLAYER GAME STARTED' 'Using d:\game\NZ\1\NZ1 for path in game' \
    'About to switch to Player2' 'Using d:\game\NZ\1\NZ1 for path in game' 'SwapTwoPlayerAlternateCars' \
    'ENTERING SETUP REPAIR' 'Program finished normally'; do
    line=$(STEP=$step awk -v from="$line" 'NR > from && index($0, ENVIRON["STEP"]) { print NR; exit }' "$log")
    [ -n "$line" ] || fail "no '$step' in the log after the steps before it"
done
grep -aq 'TRYD3D failed' "$log" && fail "the renderer failed during the game"

PYTHONPATH=$here python3 - demo/c/qvrally/save/zeVurud.cfg <<'PY'
import sys
from frames import hundredths, read_text, shows_text, stage_clock

def check(ok, message):
    if not ok:
        sys.exit(message)

settings = open(sys.argv[1], "rb").read()
name = lambda offset: settings[offset:offset + 12].split(b"\0")[0].decode()
check((name(52), name(208)) == ("AMY", "BOB"), f"the settings name the players {name(52)} and {name(208)}")
check(settings[384] & 3 == 1 and settings[386] & 7 == 2, "the settings do not hold a rally of turns")

for turn in ("first", "second"):
    check(stage_clock(f"{turn}0.bmp") == 0 and stage_clock(f"{turn}1.bmp") > 0,
          f"the {turn} player's turn did not count down and start")
check(read_text("handover.bmp", 0.0, 0.93, 1.0, 1.0) == "CONTINUE", "no menu after the first player's result")

# The players' rows and the turn's own result are drawn in the players' colour.
player = lambda r, g, b: r > 230 and 60 < g < 220 and b < 40
for turn, who, title in (("first", "AMY", "PLAYER1"), ("second", "BOB", "PLAYER2")):
    check(read_text(f"{turn}.bmp", 0.3, 0.28, 0.7, 0.36, player) == title and
          shows_text(f"{turn}.bmp", 0.4, 0.48, 0.6, 0.55, who, player), f"no result of the {turn} player's turn")
times = {}
for page in ("results", "standings"):
    for y, place, who in ((194, "3", "AMY"), (268, "5", "BOB")):
        row = read_text(f"{page}.bmp", 0.0, y / 480, 1.0, (y + 30) / 480, player)
        check(row[:1] == place and hundredths(row[-8:]) and
              shows_text(f"{page}.bmp", 0.45, y / 480, 0.7, (y + 30) / 480, who, player),
              f"the {page} do not list {who} in place {place}: {row!r}")
        check(times.setdefault(who, row[-8:]) == row[-8:], f"the {page} give {who} another time")
check(hundredths(times["AMY"]) < hundredths(times["BOB"]), f"the players' times {times} are out of order")
check(read_text("record.bmp", 0.3, 0.34, 0.7, 0.38) == "NEWRECORD", "the record page does not show a new record")
check(read_text("menu.bmp", 0.0, 0.93, 1.0, 1.0) == "CONTINUE", "no menu at the bottom after the standings")
PY
