#!/usr/bin/env bash
# The player's way in: started without a stage on the command line, the program opens on the
# main menu. The script moves along the wheel, opens the options menu and goes back, then
# chooses quit; frames are dumped on the way. The main menu must show the game's name and the
# item's label, a move along the wheel must change the label and the lit part of the wheel, the
# options menu must show its title where the main menu is gone, going back must bring the main
# menu again, and quitting must end the program by itself with exit code 0 after writing the
# settings file with the quit item remembered.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

demo_home "$home/demo"

# Virtual-key codes: 37 left, 39 right, 13 Return, 27 Escape. The start-up takes about two
# seconds of the virtual clock; the wheel needs a few ticks between moves before it takes select.
t=2600
press() { echo "$t key $1 down"; echo "$((t + 50)) key $1 up"; t=$((t + 400)); }
{
    echo "$t dump home.bmp"
    press 39
    echo "$t dump moved.bmp"
    press 39
    press 39
    press 39
    press 13
    # The options list swings in and takes no key until it rests.
    t=$((t + 800))
    echo "$t dump options.bmp"
    press 27
    echo "$t dump back.bmp"
    press 39
    press 39
    press 13
    # Only reached when the quit menu did not end the program.
    echo "$((t + 5000)) quit"
} >script.txt
status=0
QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 120 "$game" >stdout.txt 2>stderr.txt ||
    status=$?
[ "$status" -eq 0 ] || { echo "Game exited with $status"; tail -n 20 stderr.txt; exit 1; }

log=$home/demo/c/error.txt
fail() { echo "$1"; grep -a -n 'TRYBOOL failed' -A 4 "$log" | head -n 40; exit 1; }
grep -aq '!!! QUIT !!!' "$log" || fail "the quit menu did not end the program"
grep -aq 'GOING INTO THE GAME' "$log" && fail "the front end handed over to a game"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"
settings=demo/c/qvrally/save/zeVurud.cfg
[ "$(stat -c %s "$settings")" -eq 7712 ] || fail "the settings file was not written whole"
remembered=$(od -An -tu1 -j 36 -N1 "$settings" | xargs)
[ "$remembered" -eq 6 ] || fail "the settings remember main-menu item $remembered, not the quit item"

python3 - home.bmp moved.bmp options.bmp back.bmp <<'PY'
import hashlib, struct, sys

def load(path):
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    def region(x0, y0, x1, y1):
        return [(data[offset + stride * (height - 1 - y) + 3 * x + 2], data[offset + stride * (height - 1 - y) + 3 * x + 1],
                 data[offset + stride * (height - 1 - y) + 3 * x]) for y in range(y0, y1) for x in range(x0, x1)]
    return region

YELLOW = (250, 220, 40)
WHITE = (255, 255, 255)

def count(pixels, colour):
    return sum(1 for p in pixels if p == colour)

def digest(pixels):
    return hashlib.md5(bytes(v for p in pixels for v in p)).hexdigest()

def amber(pixels):
    return [i for i, (r, g, b) in enumerate(pixels) if r > 200 and 120 < g < 200 and b < 60]

home, moved, options, back = (load(p) for p in sys.argv[1:])
name = lambda f: count(f(160, 10, 480, 45), YELLOW)
label = lambda f: f(150, 390, 490, 450)
wheel = lambda f: f(128, 40, 528, 440)

for title, frame in (("home", home), ("back", back)):
    if name(frame) < 500:
        sys.exit(f"{title}: the game's name is not across the top of the main menu")
    if count(label(frame), YELLOW) < 200:
        sys.exit(f"{title}: no item label under the wheel")
if digest(label(home)) == digest(label(moved)):
    sys.exit("moving along the wheel did not change the label")
if amber(wheel(home)) == amber(wheel(moved)):
    sys.exit("moving along the wheel did not move its lit part")
if name(options) > 50:
    sys.exit("the options menu still shows the main menu's top")
if count(options(20, 15, 330, 60), WHITE) < 100:
    sys.exit("the options menu shows no title")
if digest(label(back)) == digest(label(home)):
    sys.exit("back on the main menu the options item should be shown, not the first")
PY
