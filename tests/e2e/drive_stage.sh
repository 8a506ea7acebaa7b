#!/usr/bin/env bash
# A time trial of the first stage driven headless: the least front end finds the controllers
# and hands over; the script holds the accelerate key (the first keyboard's up arrow), steers a
# little, dumps frames along the way and quits. The game must reach the race (the stage loads
# and the mechanics tick), the frames must differ as the car moves, and the program must end
# normally.
set -euo pipefail
game=$1
mkdata=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

"$mkdata" "$home/demo" >/dev/null

# Virtual key codes: 37 left, 38 up, 39 right.
cat >script.txt <<SCRIPT
8000 dump start.bmp
8000 key 38 down
11000 dump early.bmp
11000 key 37 down
11400 key 37 up
14000 key 39 down
14300 key 39 up
16000 dump late.bmp
16000 key 38 up
17000 quit
SCRIPT
QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 240 "$game" 2>stderr.txt || {
    echo "Game exited with $?"; tail -n 20 stderr.txt; exit 1
}

log=$home/demo/c/error.txt
[ -f "$log" ] || { echo "no log at $log"; exit 1; }
fail() { echo "$1"; grep -a -n 'TRYBOOL failed\|could not' "$log" | head -n 20; exit 1; }

grep -aq 'controller 0 type = ' "$log" || fail "the front end did not look for controllers"
grep -aq 'ONE PLAYER GAME STARTED' "$log" || fail "no time trial started"
grep -aq 'LOADED TRACK AND HEIGHT DATA' "$log" || fail "the stage's track was not loaded"
grep -aq 'could not be loaded' "$log" && fail "the stage did not load"
grep -aq 'Setting initial shadow position' "$log" || fail "the race never ticked"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

for f in start early late; do
    [ -s "$f.bmp" ] || fail "no frame dumped as $f.bmp"
done
cmp -s start.bmp early.bmp && fail "the view did not change while accelerating"
cmp -s early.bmp late.bmp && fail "the view did not change while driving on"

# Sample a row of pixels across the middle of each frame (24-bit BMP, bottom-up rows): the
# scene must not be a single colour, and the middle row must change as the car moves.
python3 - start.bmp early.bmp late.bmp <<'PY'
import struct, sys

def middle_row(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    row = offset + stride * (abs(height) // 2)
    return [data[row + 3 * x: row + 3 * x + 3] for x in range(0, width, 8)]

rows = [middle_row(p) for p in sys.argv[1:]]
for path, row in zip(sys.argv[1:], rows):
    if len(set(row)) < 2:
        sys.exit(f"{path}: the middle row is a single colour")
if rows[0] == rows[2]:
    sys.exit("the middle row did not change between the start and the late frame")
PY
