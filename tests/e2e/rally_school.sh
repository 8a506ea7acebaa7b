#!/usr/bin/env bash
# The rally school from the main menu: its menus, whose blackboard says how the school goes on, the
# cabin zoom movie, the first easy task's movie, which names the lesson and says what to do, with
# the instructor's introduction, the lesson driven by script over its school lines to a stop
# between its cones, the marks against the lesson's reference run on the verdict screen, which
# words its verdict, back to the school's menus and out to the main menu. A second run of the
# program keeps the lesson's marks and the next task opened, kept in the settings file.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"
demo_home "$home/demo"

# Virtual-key codes: 37 left, 39 right, 13 Return, 27 Escape, 38 accelerate, 40 brake.
key() { echo "$1 key $2 down"; echo "$(($1 + 50)) key $2 up"; }
{
    key 2600 39; key 3000 39; key 3400 39; key 3800 13   # the main menu's rally-school item
    echo "5000 dump menu.bmp"
    key 5200 13                                            # the easy level
    key 5600 13                                            # its first task
    echo "5900 dump zoom.bmp"
    echo "6700 dump task.bmp"
    echo "16700 dump lesson.bmp"
    echo "16700 key 38 down"; echo "21700 key 38 up"
    echo "21700 key 40 down"; echo "23500 key 40 up"
    echo "36700 dump marks.bmp"
    key 37200 13                                           # the marks: back to the easy menu
    echo "39200 dump easy.bmp"
    key 39700 27; key 40700 27                             # out of the level menu, out of the school
    key 46700 39; key 47100 39; key 47500 39; key 47900 13 # the main menu's quit item
    echo "62700 quit"
} >first.txt

run() {
    local status=0
    QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/$1 timeout 240 "$game" >stdout.txt 2>stderr.txt || status=$?
    [ "$status" -eq 0 ] || { echo "Game exited with $status on $1"; tail -n 20 stderr.txt; exit 1; }
}
log=$home/demo/c/error.txt
fail() { echo "$1"; grep -a -n 'TRYBOOL failed' -A 4 "$log" | head -n 40; exit 1; }

run first.txt
grep -aq 'GOING INTO THE RALLY SCHOOL FRONTEND' "$log" || fail "the main menu did not hand over to the school"
[ "$(grep -ac 'avi driver initialised' "$log")" -eq 2 ] || fail "the zoom and task movies were not both played"
grep -aq 'Cannot open Movie' "$log" && fail "a movie did not open"
grep -aq 'RS               level:0, task 0' "$log" || fail "the first easy lesson did not start"
for line in 0 1 2 3 4 5 6; do
    grep -aq "Line Index: $line," "$log" || fail "school line $line was not recorded"
done
grep -aq 'total mark for the rally school' "$log" || fail "no verdict was spoken"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"
settings=demo/c/qvrally/save/zeVurud.cfg
marks=$(od -An -tu1 -j $((1492 + 1724)) -N4 "$settings" | xargs)
progress=$(od -An -tu1 -j $((1492 + 1729)) -N1 "$settings" | xargs)
arrangement=$(od -An -tu1 -j 386 -N1 "$settings" | xargs)
[ "$marks" != "0 0 0 0" ] || fail "no marks were stored"
[ $((arrangement & 32)) -eq 0 ] || fail "the rally-school bit stayed set after the school"

PYTHONPATH=$here python3 - "$progress" <<'PY'
import sys
import frames

progress = int(sys.argv[1])

def share(path, box, test):
    pixels = frames.region(path, *box)
    return sum(1 for p in pixels if test(p)) / len(pixels)

yellow = lambda p: p[0] > 200 and p[1] > 180 and p[2] < 100
movie_blue = lambda p: abs(p[0] - 40) < 30 and abs(p[1] - 90) < 30 and abs(p[2] - 160) < 30
if share("zoom.bmp", (0, 0, 1, 1), movie_blue) < 0.6 or share("zoom.bmp", (0, 0, 1, 1), yellow) < 0.03:
    sys.exit("the zoom movie is not on the whole screen")
lesson_ground = lambda p: abs(p[0] - 60) < 30 and abs(p[1] - 90) < 30 and abs(p[2] - 160) < 30
still = lambda p: abs(p[0] - 200) < 20 and abs(p[1] - 190) < 20 and abs(p[2] - 160) < 20
if share("task.bmp", (0.15, 0.1, 0.6, 0.45), lesson_ground) < 0.5:
    sys.exit("the task movie is not in its rectangle")
if share("task.bmp", (0.7, 0.6, 0.95, 0.95), still) < 0.8:
    sys.exit("the still is not around the task movie")
# The movie's words, read in its rectangle at (80, 32): bright, as its pictures are decoded.
bright = lambda r, g, b: min(r, g, b) >= 200
words = frames.text_lines("task.bmp", 82 / 640, 34 / 480, 398 / 640, 238 / 480, bright)
if words[:2] != ["STOPONTHEMARK", "DRIVEOVERTHELINES"]:
    sys.exit(f"the task movie does not name the lesson and say what to do: {words}")
board = frames.text_lines("menu.bmp", 0.08, 0.53, 0.52, 0.9)
if board != ["CHOOSEALEVEL", "THENALESSON", "PASSALESSON", "TOOPENTHENEXT"]:
    sys.exit(f"the menus' blackboard does not say how the school goes on: {board}")
# The school always lends its yellow car.
if share("lesson.bmp", (0.3, 0.6, 0.7, 0.95), lambda p: p[0] > 150 and p[1] > 120 and p[2] < 80) < 0.05:
    sys.exit("the lesson does not show the school's yellow car")
verdict = frames.school_verdict("marks.bmp")
if verdict not in ("PASSED", "FAILED"):
    sys.exit(f"the marks screen words no verdict: {verdict!r}")
if verdict == "PASSED" and (progress >> 2) & 7 != 1:
    sys.exit(f"a passed first task did not open the second (progress {progress})")
if verdict == "FAILED" and progress != 0:
    sys.exit(f"a failed lesson opened more (progress {progress})")
PY

# A second run loads the settings file and writes it again when it ends.
echo "3500 quit" >second.txt
before=$(od -An -tu1 -j $((1492 + 1724)) -N6 "$settings" | xargs)
run second.txt
after=$(od -An -tu1 -j $((1492 + 1724)) -N6 "$settings" | xargs)
[ "$before" = "$after" ] || fail "the school's marks and progress changed on a restart: $before / $after"
