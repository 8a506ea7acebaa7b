#!/usr/bin/env bash
# The rally school's first looping lesson, chosen in the school's menus: a pupil who drives off and
# stops short of the loop runs out of time and fails; the same lesson chosen again in the same run
# is driven by script four times round its circle of lines among the cones and out over its finish
# line, recorded again from its first line, and passes, which opens the next task.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

demo_home "$home/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg school=0,1

# Virtual-key codes: 39 right, 37 left, 13 Return, 38 accelerate, 40 brake. One tick is 40 ms.
hold() { echo "$1 key $2 down"; echo "$3 key $2 up"; }
# The reference run's time (hundredths, the first four bytes of the lesson's ".rsf") ends at its
# crossing of the finish line, 37 ticks after the reference driver let the turn go.
reference=$(od -An -td4 -N4 demo/d/game/rallschl/tracks/easy/task2/task2.rsf | xargs)
release_tick=$((reference / 4 - 37))
# The lesson's drive as its reference driver drove it, from the time given: 30 ticks straight,
# full right lock until 4 loops are nearly done, 8 ticks of counter-steer, straight on over the
# finish line and a brake to a stop.
drive_loops() {
    local t=$1 release=$(($1 + release_tick * 40))
    hold "$t" 38 $((release + 60 * 40))
    hold $((t + 30 * 40)) 39 "$release"
    hold "$release" 37 $((release + 8 * 40))
    hold $((release + 60 * 40)) 40 $((release + 110 * 40))
}
{
    press 2600 39; press 3000 39; press 3400 39; press 3800 13 # the main menu's rally-school item
    press 5200 13                                              # the easy level
    press 5600 13                                              # its second task, a looping one
    hold 14000 38 15000; hold 15000 40 17000                   # off and stopped short of the loop
    echo "66000 dump failed.bmp"
    press 66500 13                                             # the marks: back to the easy menu
    echo "67800 dump menu.bmp"
    press 68000 13                                             # the same task again
    drive_loops 76400
    echo "100000 dump passed.bmp"
    press 100500 13                                            # the marks: back to the easy menu
    press 103000 27; press 104000 27                           # out of the level menu, out of the school
    press 110000 39; press 110400 39; press 110800 39; press 111200 13 # the main menu's quit item
    echo "116000 quit"
} >script.txt
# Two lessons of two minutes on the virtual clock: more time than the other runs are given.
QV_HOME=$PWD/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$PWD/script.txt timeout 290 "$game" >/dev/null 2>stderr.txt || {
    echo "Game exited with $?"; tail -c 2000 stderr.txt; exit 1
}
log=$PWD/demo/c/error.txt

grep -aq 'RS               level:0, task 1' "$log" || fail "the looping lesson did not start"
[ "$(grep -ac 'RS               level:0, task 1' "$log")" -eq 2 ] || fail "the lesson was not driven twice"
[ "$(grep -ac 'total mark for the rally school' "$log")" -eq 2 ] || fail "the lesson was not marked twice"
for loop in 1 2 3 4; do
    grep -aq "RS               loop: $loop" "$log" || fail "loop $loop was not counted"
done
# Each run records its first line: the second from its own start, not taken for a repeat.
[ "$(grep -ac 'Line Index: 0,' "$log")" -ge 2 ] || fail "the second run did not record its first line"
grep -aq 'Line Index: 23,' "$log" || fail "the fourth loop's last line was not recorded"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"
progress=$(od -An -tu1 -j $((1492 + 1729)) -N1 demo/c/qvrally/save/zeVurud.cfg | xargs)

PYTHONPATH=$here python3 - "$progress" <<'PY'
import sys
import frames

progress = int(sys.argv[1])

def verdict(path):
    box = (0.38, 0.68, 0.6, 0.78)
    pixels = frames.region(path, *box)
    passed = sum(1 for p in pixels if p[1] > 150 and p[0] < 100) / len(pixels)
    failed = sum(1 for p in pixels if p[0] > 150 and p[1] < 100) / len(pixels)
    return "pass" if passed > 0.5 else "fail" if failed > 0.5 else "none"

if verdict("failed.bmp") != "fail":
    sys.exit(f"the pupil who stopped short was not failed: {verdict('failed.bmp')}")
if verdict("passed.bmp") != "pass":
    sys.exit(f"the lesson driven four times round did not pass: {verdict('passed.bmp')}")
if (progress >> 2) & 7 != 2:
    sys.exit(f"the passed looping task did not open the next (progress {progress})")
PY
