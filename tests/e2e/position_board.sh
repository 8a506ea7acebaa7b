#!/usr/bin/env bash
# The position board of a championship stage, headless, at 640x480, 320x240, 800x600 and 512x384:
# the stage named on the command line at the middle skill, the accelerator held. Before the first
# split past the start the board stands as four plain rows, no place, badge or name in them. At a
# split the gap to the best split flashes up at the top of the screen, and the board shows the
# places around the player: rows 125 of 640 wide from 16, and each rival's whole name just past its
# row's right end, a little below the row's place number, ending short of the gap time.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

demo_home "$home/demo"
past_first_run "$home/demo"
source "$(dirname "$0")/stage_run.bash"

# The first split past the start comes at about 15.3 s of the run: the gap shows for 120 frames.
for screen in 2 0 3 1; do
    "$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg mode=championship skill=1 screen=$screen
    {
        echo "8480 key 38 down"
        echo "14500 dump before$screen.bmp"
        echo "16000 dump split$screen.bmp"
        echo "16100 quit"
    } >script.txt
    run_stage "$game"
    grep -aq 'Program finished normally' "$log" || fail "screen $screen: the program did not finish normally"
done

PYTHONPATH=$(dirname "$0") python3 - <<'PY'
import sys
from frames import load, read_text, white

failures = []

def near(colour, tolerance=6):
    return lambda r, g, b: all(abs(a - c) <= tolerance for a, c in zip((r, g, b), colour))

# The drivers of the field, as the board prints them.
field = {"A.VOSS", "M.OTTO", "L.BRUN", "S.HAAS", "R.TOTH", "K.ITOH", "J.DIAZ", "P.MORO",
         "E.LUND", "D.AKER", "G.FABI", "T.KRAL", "N.ABEL", "V.SUND", "H.DORN", "O.RIIS"}
# The display font's scale at each width, and the heights of the board's rows' place numbers
# (16.16 fractions of the screen) with a name's drop below them.
option_scale = {320: 1, 512: 2, 640: 2, 800: 3}
row_text = (2293, 4915, 7536, 10158)
name_drop = 655

# The rows' fills: the plain rows and the player's own, lighter.
row_fill = lambda r, g, b: near((38, 42, 52))(r, g, b) or near((95, 105, 130))(r, g, b)
gap_green = lambda r, g, b: g > 200 and r < 120 and b < 100

def box(path, x0, y0, x1, y1, ink):
    """The box (left, top, right, bottom, inclusive) of the ink in the region, in pixels."""
    width, height, pixel = load(path)
    points = [(x, y) for y in range(int(y0 * height), int(y1 * height))
              for x in range(int(x0 * width), int(x1 * width)) if ink(*pixel(x, y))]
    if not points:
        return None
    return (min(x for x, _ in points), min(y for _, y in points),
            max(x for x, _ in points), max(y for _, y in points))

def inked(path, left, top, right, bottom, ink=white):
    width, height, pixel = load(path)
    return sum(1 for y in range(top, bottom + 1) for x in range(left, right + 1) if ink(*pixel(x, y)))

for screen, size in ((2, 640), (0, 320), (3, 800), (1, 512)):
    before, split = f"before{screen}.bmp", f"split{screen}.bmp"
    width, height, _ = load(split)
    where = f"at {width}x{height}"
    if width != size:
        failures.append(f"{where}: the screen is not {size} wide")
        continue
    board = box(split, 0.0, 0.0, 0.5, 0.25, row_fill)
    empty = box(before, 0.0, 0.0, 0.5, 0.25, row_fill)
    if board is None or empty is None:
        failures.append(f"{where}: no position board ({board} at the split, {empty} before it)")
        continue
    left, top, right, bottom = board
    if abs(right - (16 * width // 640 + 125 * width // 640 - 1)) > 1:
        failures.append(f"{where}: the rows {board} do not end 125 of 640 past 16")
    if abs(empty[2] - right) > 1 or abs(empty[3] - bottom) > 1:
        failures.append(f"{where}: the board's plain rows {empty} do not stand where its rows do {board}")
    # Before the first split: four plain rows, nothing written or drawn in them.
    if inked(before, *empty) > 0:
        failures.append(f"{where}: the board shows places before the first split")
    if box(before, 0.3, 0.0, 0.7, 0.15, gap_green) is not None:
        failures.append(f"{where}: a gap time shows before the first split")
    # At the split: the gap time, clear of the board.
    gap = box(split, 0.25, 0.0, 0.75, 0.15, gap_green)
    if gap is None:
        failures.append(f"{where}: no gap time at the split")
        continue
    if gap[0] <= right + 1:
        failures.append(f"{where}: the gap time {gap} runs into the board {board}")
    if inked(split, *gap):
        failures.append(f"{where}: a name runs through the gap time {gap}")
    # The rows: the player first, its row without a name, and a rival's whole name past each row
    # below, from the row's right end, at its drop below the row's place number: nothing of it
    # inside the row past the badge, and its end short of the gap time.
    scale = option_scale[size]
    bands = [((row_text[j] + name_drop) * height >> 16) for j in range(4)]
    names = [read_text(split, (right + 0.5) / width, (y + 0.5) / height, (gap[0] + 0.5) / width,
                       (y + 7 * scale + 0.5) / height) for y in bands]
    if names[0] != "" or not all(name in field for name in names[1:]):
        failures.append(f"{where}: the names past the rows read {names}, not the player's row and three rivals")
    if len(set(names[1:])) != 3:
        failures.append(f"{where}: the rivals' rows repeat a name: {names}")
    name_x = 14417 * width >> 16
    for y in bands[1:]:
        name = box(split, (114 * width // 640 + 0.5) / width, (y + 0.5) / height, 0.5,
                   (y + 7 * scale + 0.5) / height, white)
        if name is None or name[0] != name_x or name[0] < right or name[2] >= gap[0]:
            failures.append(f"{where}: a name stands at {name}, not from {name_x} past the rows' end at "
                            f"{right} to short of the gap time {gap}")

if failures:
    sys.exit("\n".join(failures))
PY
