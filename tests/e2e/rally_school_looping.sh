#!/usr/bin/env bash
# The rally school's first looping lesson, chosen in the school's menus: a pupil who drives off and
# stops short of the loop runs out of time and fails; the same lesson chosen again in the same run
# shows the start sign when the car may move after the instructor's introduction, is driven by
# script four times round its circle of lines among the cones and out through its finish gate,
# which stands in view once the pupil is told to head for the finish, is recorded again from its
# first line, and passes, which opens the next task. The marks page words its verdict.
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
    hold 17500 38 18500; hold 18500 40 20500                   # off and stopped short of the loop
    echo "69500 dump failed.bmp"
    press 70000 13                                             # the marks: back to the easy menu
    echo "71300 dump menu.bmp"
    press 71500 13                                             # the same task again
    for ((ms = 77000; ms < 81000; ms += 200)); do echo "$ms dump start$ms.bmp"; done
    drive_loops 83400
    # The last three seconds before the reference driver's finish, on which the pupil heads for it.
    finish=$((83400 + reference * 10))
    for ((ms = finish - 3000; ms < finish; ms += 250)); do echo "$ms dump finish$ms.bmp"; done
    echo "107000 dump passed.bmp"
    press 107500 13                                            # the marks: back to the easy menu
    press 110000 27; press 111000 27                           # out of the level menu, out of the school
    press 117000 39; press 117400 39; press 117800 39; press 118200 13 # the main menu's quit item
    echo "123000 quit"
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

PYTHONPATH=$here python3 - "$progress" "$finish" <<'PY'
import sys
import frames

progress = int(sys.argv[1])
finish = int(sys.argv[2])

def share(path, box, test):
    pixels = frames.region(path, *box)
    return sum(1 for p in pixels if test(*p)) / len(pixels)

if frames.school_verdict("failed.bmp") != "FAILED":
    sys.exit(f"the pupil who stopped short was not failed: {frames.school_verdict('failed.bmp')!r}")
if frames.school_verdict("passed.bmp") != "PASSED":
    sys.exit(f"the lesson driven four times round did not pass: {frames.school_verdict('passed.bmp')!r}")
if (progress >> 2) & 7 != 2:
    sys.exit(f"the passed looping task did not open the next (progress {progress})")

# The green start sign grows in the middle of the view for a moment once the car may move: after
# the introduction, while the car stands at its start, and before the scripted drive sets off.
sign_green = lambda r, g, b: g > r + 25 and g > b + 10 and g > 90
starts = range(77000, 81000, 200)
signs = [ms for ms in starts if share(f"start{ms}.bmp", (0.3, 0.15, 0.7, 0.75), sign_green) > 0.15]
if not signs:
    sys.exit("no start sign showed when the car could move")
if signs[0] == starts[0] or signs[-1] - signs[0] > 1000:
    sys.exit(f"the start sign did not come for a moment after the introduction: {signs}")

# Told to head for the finish, the pupil sees the finish gate's red banner ahead, nearer and nearer.
banner_red = lambda r, g, b: r > 180 and g < 80 and b < 80
told = [ms for ms in range(finish - 3000, finish, 250)
        if frames.read_text(f"finish{ms}.bmp", 0.2, 0.17, 0.8, 0.23) == "HEADFORTHEFINISH"]
if not told:
    sys.exit("the pupil was not told to head for the finish")
banner = [share(f"finish{ms}.bmp", (0, 0, 1, 0.5), banner_red) for ms in told]
if banner[-1] < 0.03 or banner != sorted(banner):
    sys.exit(f"the finish gate does not stand in view ahead: {banner}")
PY
