#!/usr/bin/env bash
# The stage's sound, heard through the mixer's dump. The straight demo stage is driven headless
# twice with the same script: the car waits through the count-down and a while after it, then
# accelerates. The first run has the settings as a first run saves them; the second the same
# settings with the effects volume at 0. Both runs do exactly the same, so the second dump holds
# only the speech and the first less the second only the effects. Heard:
# - the count-down's six words, each on its step (about 0.84 s apart at 25 ticks a second): five to
#   one, then go, each the English speech folder's sample;
# - the co-driver's call (the demo stage has one line, "caution") only once the car has driven
#   on to its line after the key went down, and it is the word the line carries;
# - no sound at all but the speech with the effects at 0, while the first run's engine is loud;
# - the engine's pitch rising from its idle as the car accelerates in first gear (the strongest
#   tone below the whine).
set -euo pipefail
game=$1
mkdata=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/demo_home.bash"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

demo_home "$home/demo"
stage='d:\game\AU\1\AU1.c3d'
run() {  # home, script, dump
    QV_HOME=$1 QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$2 QV_AUDIO_DUMP=$3 timeout 120 "$game" "$stage" \
        >/dev/null 2>stderr.txt || { echo "Game exited with $?"; tail -c 2000 stderr.txt; exit 1; }
}

# A first run saves the settings at the hand-over; the runs that listen start from them.
echo "5000 quit" >first.txt
run "$home/demo" "$home/first.txt" "$home/first.wav"
settings=demo/c/qvrally/save/zeVurud.cfg
[ -f "$settings" ] || { echo "the first run saved no settings"; exit 1; }
cp -r demo quiet
PYTHONPATH=$here python3 -c "import sys; from speech import quiet_effects; quiet_effects(sys.argv[1])" \
    quiet/c/qvrally/save/zeVurud.cfg

accelerate=11000
printf '%d key 38 down\n17000 quit\n' "$accelerate" >script.txt
run "$home/demo" "$home/script.txt" "$home/all.wav"
run "$home/quiet" "$home/script.txt" "$home/speech.wav"
if grep -a "Can't find" demo/c/error.txt | grep -ai 'sounds'; then
    echo "a stage sound was missing"
    exit 1
fi

PYTHONPATH=$here python3 - all.wav speech.wav "$accelerate" demo/d/game/sounds/speech/english <<'PY'
import math, sys
from speech import heard_samples, load_dump, load_samples

rate, everything = load_dump(sys.argv[1])
_, speech = load_dump(sys.argv[2])
accelerate = int(sys.argv[3]) / 1000
if len(everything) != len(speech):
    sys.exit("the two runs lasted differently")
effects = [a - b for a, b in zip(everything, speech)]

def at(seconds):
    return int(seconds * rate)

def span(signal, start, end):
    return signal[at(start):at(end)]

def rms(signal):
    return (sum(x * x for x in signal) / max(1, len(signal))) ** 0.5

# A sound starts where the speech leaves a tenth of a second of silence.
onsets, quiet = [], rate
for i, x in enumerate(speech):
    if x != 0 and quiet >= rate // 10:
        onsets.append(i / rate)
    quiet = quiet + 1 if x == 0 else 0
# The front end plays its own sounds in the seconds before it hands over to the stage.
handover = 4.0
onsets = [t for t in onsets if t >= handover]
if len(onsets) != 7:
    sys.exit(f"heard {len(onsets)} speech sounds, not the six of the count-down and one call: {onsets}")

countdown, call = onsets[:6], onsets[6]
steps = [b - a for a, b in zip(countdown, countdown[1:])]
if any(not 0.78 <= s <= 0.92 for s in steps):
    sys.exit(f"the count-down's sounds are not on its steps: {steps}")
folder = sys.argv[4]
numbers, numbers_rate = load_samples(f"{folder}/countdwn", ["5.wav", "4.wav", "3.wav", "2.wav", "1.wav", "go!.wav"])
said = heard_samples(speech, rate, numbers, numbers_rate, handover, countdown[-1] + 0.7)
if said != ["5.wav", "4.wav", "3.wav", "2.wav", "1.wav", "go!.wav"]:
    sys.exit(f"the count-down says {said}, not five to one and go")
go = countdown[-1]
if go > accelerate - 1.0:
    sys.exit(f"the start at {go:.2f}s leaves no wait before the car drives off")

if not accelerate + 0.5 < call < accelerate + 8.0:
    sys.exit(f"the co-driver's call came at {call:.2f}s, the car drove off at {accelerate:.2f}s")
words, words_rate = load_samples(f"{folder}/codriver", ["CAUTION.WAV", "CARE.WAV", "LONG.WAV"])
said = heard_samples(speech, rate, words, words_rate, call, call + 2.0)
if said != ["CAUTION.WAV"]:
    sys.exit(f"the call says {said}, not the caution the line carries")

between = span(speech, go + 0.5, call - 0.01)
if any(between):
    sys.exit("with the effects at 0 something else than speech was heard")
if rms(span(effects, go + 0.5, accelerate)) < 300:
    sys.exit("the engine is not heard with the effects on")

# The strongest tone of the engine's fundamental band (60 to 450 Hz) in a fifth of a second of
# the effects, in 5 Hz steps; the signal is thinned to a quarter of its rate first.
def pitch(start):
    part = span(effects, start, start + 0.2)
    thin = [sum(part[i:i + 4]) / 4 for i in range(0, len(part) - 3, 4)]
    best, strongest = 0, -1.0
    for f in range(60, 451, 5):
        w = 2 * math.cos(2 * math.pi * f / (rate / 4))
        s1 = s2 = 0.0
        for x in thin:
            s1, s2 = x + w * s1 - s2, s1
        power = s1 * s1 + s2 * s2 - w * s1 * s2
        if power > strongest:
            best, strongest = f, power
    return best

idle = pitch(accelerate - 0.6)
rising = [pitch(accelerate + t) for t in (0.3, 0.5, 0.7)]
if idle > 150 or rising[0] < 1.5 * idle or not rising[0] < rising[1] < rising[2]:
    sys.exit(f"the engine's pitch does not rise as the car accelerates: {idle} Hz idling, then {rising}")
PY
