#!/usr/bin/env bash
# A snow stage and a night stage of the full championship, each chosen through the time trial's
# menus of a game whose settings have every country open: Sweden's second stage, where snow
# falls, and Australia's fourth, driven at night. Each must load, count down and start, and its
# frames must show snowflakes falling across the sky, or the dark night sky over the pool of road
# that the car's lamps light ahead of it; the snow stage's page of the stages ahead, on the
# service screen before it, names its weather as snowfall. The championship's nights are cloudy,
# so that sky shows no stars; the night bonus makes the same stage a clear night, whose sky shows
# the stars and the moon. Australia's first stage, by day, shows its red road through olive scrub.
# The service screens' stage previews show each stage's own look: snow falling over Sweden's snow
# and ice, and Australia's fourth stage dark at night.
set -euo pipefail
game=$1
mkdata=$2
source "$(dirname "$0")/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"
source "$(dirname "$0")/stage_run.bash"

# Virtual keys: 38 up, 39 right, 40 down, 13 Return, 27 Escape. From the main menu to the time
# trial's set-up, the country that many places right of the first, the name, the stage of that
# index alone (of the country's six or seven) and the service screen's continue item; the
# accelerator held once the stage is under way. With "ahead", the service screen's first item,
# the page of the stages ahead, is opened first and dumped (ahead.bmp) once its details are typed.
drive_from_menus() {
    local country=$1 stage=$2 stages=$3 look=${4:-} i
    t=2600
    {
        key 39; key 39 400; key 13 1300
        key 38
        for ((i = 0; i < country; ++i)); do key 39; done
        key 40; key 13 1000
        type_keys "ACE"; key 13 1300
        for ((i = 0; i < stage; ++i)); do key 40; done
        key 13
        for ((i = stage; i < stages; ++i)); do key 40; done
        key 13 0
        if [ "$look" = ahead ]; then
            t=$((t + 1500)); key 13 3000
            echo "$t dump ahead.bmp"
            key 27 1000
            continue_service 0
        else
            continue_service
        fi
        echo "$((t + 6000)) key 38 down"
        watch_start
    } >script.txt
    run_game "$game"
}

for run in snow night clear; do
    mkdir "$run"
    (
        cd "$run"
        demo_home "$PWD/demo" full
        past_first_run "$PWD/demo"
        bonus=()
        [ "$run" = clear ] && bonus=(night=1)
        "$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg open=8 "${bonus[@]}"
        if [ "$run" = snow ]; then
            drive_from_menus 4 1 6 ahead
            grep -aq 'Using d:\\game\\SW\\2\\SW2 for path in game' "$log" || fail "Sweden's second stage was not loaded"
        else
            drive_from_menus 3 3 7 "$([ "$run" = night ] && echo ahead)"
            grep -aq 'Using d:\\game\\AU\\4\\AU4 for path in game' "$log" || fail "Australia's fourth stage was not loaded"
        fi
    )
done

# Australia's first stage by day, named on the command line, once its count-down has run out:
# its red road through the scrub.
mkdir outback
(
    cd outback
    demo_home "$PWD/demo" full
    past_first_run "$PWD/demo"
    "$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg stage=AU1
    printf '11000 dump road.bmp\n11100 quit\n' >script.txt
    run_game "$game" 'd:\game\AU\1\AU1.c3d'
)

PYTHONPATH=$(dirname "$0") python3 - <<'PY'
import glob, sys
from frames import count, counts_down_then_starts, load, read_text, region, stage_clock

def under_way(run):
    paths = sorted(glob.glob(f"{run}/stage*.bmp"))
    if not counts_down_then_starts(paths):
        sys.exit(f"the {run} stage did not count down and start")
    return [p for p in paths if stage_clock(p)]

# The sky above the road, clear of the display's boards.
def sky(path):
    return region(path, 0.25, 0.12, 0.9, 0.35)

def flakes(path):
    width, height, pixel = load(path)
    return {(x, y) for y in range(int(0.12 * height), int(0.35 * height))
            for x in range(int(0.25 * width), int(0.9 * width)) if min(pixel(x, y)) >= 245}

# The page of the stages ahead names Sweden's second stage's weather as the stage shows it:
# falling snow. Its details are typed in green, a line every 17 rows from 0.56 of the height.
green = lambda r, g, b: g >= 200 and r < 120 and b < 60
details = [read_text("snow/ahead.bmp", 0.28, y / 480, 0.7, (y + 16) / 480, ink=green) for y in range(260, 400, 2)]
weather = {line for line in details if line.startswith("WEATHER:")}
if weather != {"WEATHER:SNOWFALL"}:
    sys.exit(f"the snow stage's page gives its weather as {sorted(weather) or details}")

# The page's picture of the stage, below its plaque: Sweden's second stage is mostly snow-white
# (bright and hardly coloured) with no green fields or red earth; Australia's fourth, at night, is
# dark and shows no snow.
def preview(path):
    return region(path, 0.58, 0.25, 0.81, 0.43)
def share(pixels, test):
    return count(pixels, test) / len(pixels)
snowy = lambda r, g, b: min(r, g, b) >= 180 and max(r, g, b) - min(r, g, b) <= 50
grassy = lambda r, g, b: g >= r + 20 and g >= b + 20
earthy = lambda r, g, b: r >= g + 30 and r >= b + 30
snow_view, night_view = preview("snow/ahead.bmp"), preview("night/ahead.bmp")
if share(snow_view, snowy) < 0.5 or share(snow_view, grassy) > 0.05 or share(snow_view, earthy) > 0.05:
    sys.exit(f"Sweden's second stage's preview is not snowy: {share(snow_view, snowy):.2f} snow, "
             f"{share(snow_view, grassy):.2f} green, {share(snow_view, earthy):.2f} red-brown")
light = lambda pixels: sum(r + g + b for r, g, b in pixels) / (3 * len(pixels))
if share(night_view, snowy) > 0.05 or light(night_view) > light(snow_view) / 2:
    sys.exit(f"Australia's night stage's preview is not dark: {light(night_view):.0f} of 255, "
             f"{share(night_view, snowy):.2f} snow")

# On the row just below the horizon the road ahead of the car is far redder (red over green) than
# the olive scrub at the screen's edges.
def redness(path, x0, x1):
    pixels = region(path, x0, 0.55, x1, 0.57)
    return sum(r - g for r, g, b in pixels) / len(pixels)
road = redness("outback/road.bmp", 0.45, 0.55)
ground = (redness("outback/road.bmp", 0.0, 0.1) + redness("outback/road.bmp", 0.9, 1.0)) / 2
if road - ground < 40:
    sys.exit(f"Australia's road is hardly redder than the ground: red over green {road:.0f} against {ground:.0f}")

snow = under_way("snow")
seen = [flakes(p) for p in snow[-2:]]
if min(len(f) for f in seen) < 30 or len(seen[0] ^ seen[1]) < 30:
    sys.exit(f"no snow falls on the snow stage: {[len(f) for f in seen]} flakes in the last two frames")
# The small bright spots of the sky above the hills: the stars and the moon, each a few pixels
# across (the count-down's larger signs are not counted).
def lights(path):
    width, height, pixel = load(path)
    bright = {(x, y) for y in range(int(0.01 * height), int(0.42 * height))
              for x in range(int(0.05 * width), int(0.92 * width)) if min(pixel(x, y)) >= 60}
    spots = 0
    while bright:
        todo = [bright.pop()]
        size = 0
        while todo:
            x, y = todo.pop()
            size += 1
            for near in ((x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)):
                if near in bright:
                    bright.remove(near)
                    todo.append(near)
        spots += size <= 30
    return spots

# The car's lamps light a pool of the road ahead; beside the road the ground stays dark.
def brightness(path, x0, x1):
    pixels = region(path, x0, 0.54, x1, 0.58)
    return sum(r + g + b for r, g, b in pixels) / (3 * len(pixels))

for run in ("night", "clear"):
    for p in under_way(run):
        ahead, left, right = brightness(p, 0.4, 0.6), brightness(p, 0.05, 0.2), brightness(p, 0.8, 0.95)
        if ahead < 40 or ahead < 2 * max(left, right):
            sys.exit(f"no light on the road ahead in the {run} run: {ahead:.0f} of 255 there, "
                     f"{left:.0f} and {right:.0f} beside it in {p}")
        pixels = sky(p)
        light = sum(r + g + b for r, g, b in pixels) / (3 * len(pixels))
        if light > 60:
            sys.exit(f"the {run} night stage's sky is not dark: {light:.0f} of 255 in {p}")
        spots = lights(p)
        if run == "night" and spots > 0:
            sys.exit(f"{spots} stars shine through the cloudy night in {p}")
        if run == "clear" and spots < 3:
            sys.exit(f"only {spots} stars in the clear night sky of {p}")
PY
