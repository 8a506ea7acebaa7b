#!/usr/bin/env bash
# A time trial of the first stage, named on the command line, on the software hardware class
# (registry "Hardware" 6): the stage runs on an 8-bit display whose palette is the stage palette,
# the first 64 colours from the car's palette and the rest from the country's. Every pixel of the
# dumped race frames must be a colour of that palette, and the frames must change as the car moves.
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"

demo_home "$home/demo"
sed -i 's/^Hardware = .*/Hardware = 6/' demo/registry.ini
grep -q '^Hardware = 6$' demo/registry.ini || { echo "the registry has no hardware class to change"; exit 1; }

# Virtual key 38 is the first keyboard's up arrow: accelerate.
cat >script.txt <<SCRIPT
8000 dump start.bmp
8000 key 38 down
12000 dump late.bmp
12000 key 38 up
13000 quit
SCRIPT
QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt timeout 240 "$game" 'd:\game\NZ\1\NZ1.c3d' \
    2>stderr.txt || {
    echo "Game exited with $?"; tail -n 20 stderr.txt; exit 1
}

log=$home/demo/c/error.txt
fail() { echo "$1"; exit 1; }
grep -aq 'Setting display mode 640x480x8' "$log" || fail "the stage did not set up an 8-bit display"
grep -aq 'Setting initial shadow position' "$log" || fail "the race never ticked"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"
for f in start late; do
    [ -s "$f.bmp" ] || fail "no frame dumped as $f.bmp"
done
cmp -s start.bmp late.bmp && fail "the view did not change while driving"

python3 - demo/d/game/palettes/cars/kes64.pal demo/d/game/palettes/countries/nz.pal start.bmp late.bmp <<'PY'
import struct, sys

def palette(path):
    data = open(path, "rb").read()
    return [tuple(data[24 + 4 * i: 27 + 4 * i]) for i in range(256)]

car, country = palette(sys.argv[1]), palette(sys.argv[2])
stage = set(car[:64] + country[64:])

for path in sys.argv[3:]:
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (width * 3 + 3) & ~3
    seen = set()
    for y in range(0, abs(height), 4):
        row = offset + stride * y
        for x in range(0, width, 4):
            blue, green, red = data[row + 3 * x: row + 3 * x + 3]
            seen.add((red, green, blue))
    strange = seen - stage
    if strange:
        sys.exit(f"{path}: {len(strange)} colours outside the stage palette, e.g. {sorted(strange)[:3]}")
    if len(seen) < 4:
        sys.exit(f"{path}: only {len(seen)} colours")
PY
