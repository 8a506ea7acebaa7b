#!/usr/bin/env bash
# The co-driver reads the pace notes aloud, word by word, in the order the stage's lines give them.
# The straight demo stage gets two co-driver lines of many words each: its own line near the start
# now calls "caution, long, three, left, over crest, tightens, don't cut, rocks", and a line laid
# over its first split calls "care, tight hairpin, right, over bridge, opens, water splash". The
# car is driven over both, headless, with the effects at 0, and the mixer's dump must hold the
# count-down (five to one, then go) and then the words of the two calls in their order, the second
# call joined to the first by "into" (it has a corner, and is queued while the first is spoken),
# each word the English speech folder's sample.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"

demo_home "$home/demo"
stage=demo/d/game/AU/1/AU1
settings=demo/c/qvrally/save/zeVurud.cfg
"$mkdata" --settings "$settings"

# The stage's files may be links to a shared home: the lines are written to a file of this copy.
python3 - "$stage.dat" <<'PY'
import os, struct, sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
os.remove(path)
RECORD, CALL, SPLIT = 48, 0, 1
records = [data[i:i + RECORD] for i in range(0, len(data), RECORD)]
kind = lambda r: struct.unpack_from("<b", r, 44)[0]
z = lambda r: struct.unpack_from("<i", r, 8)[0]
calls = [r for r in records if kind(r) == CALL]
# Warning caution, long, corner 3, left, over crest, tightens, don't cut, rocks; then warning care,
# corner 8 (tight hairpin), right, over bridge, opens, hazard 14 (water splash).
first = 1 | 1 << 2 | 3 << 3 | 2 << 7 | 1 << 9 | 1 << 12 | 1 << 14 | 1 << 15
second = 2 | 8 << 3 | 1 << 7 | 3 << 9 | 2 << 12 | 14 << 15
for r in calls:
    struct.pack_into("<i", r, 36, first)
split_z = min(z(r) for r in records if kind(r) == SPLIT and z(r) > max(z(c) for c in calls))
for r in records:
    if kind(r) == SPLIT and z(r) == split_z:
        copy = bytearray(r)
        struct.pack_into("<i", copy, 36, second)
        struct.pack_into("<b", copy, 44, CALL)
        records.append(copy)
open(path, "wb").write(b"".join(records))
PY
PYTHONPATH=$here python3 -c "import sys; from speech import quiet_effects; quiet_effects(sys.argv[1])" "$settings"

accelerate=11000
printf '%d key 38 down\n24000 quit\n' "$accelerate" >script.txt
QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt QV_AUDIO_DUMP=$home/speech.wav timeout 120 \
    "$game" 'd:\game\AU\1\AU1.c3d' >/dev/null 2>stderr.txt || {
    echo "Game exited with $?"; tail -c 2000 stderr.txt; exit 1
}
grep -aq 'Program finished normally' demo/c/error.txt || { echo "the program did not finish normally"; exit 1; }

PYTHONPATH=$here python3 - speech.wav demo/d/game/sounds/speech/english "$accelerate" <<'PY'
import sys
from speech import heard_samples, load_dump, load_samples

rate, dump = load_dump(sys.argv[1])
folder = sys.argv[2]
accelerate = int(sys.argv[3]) / 1000
countdown, countdown_rate = load_samples(f"{folder}/countdwn", ["5.wav", "4.wav", "3.wav", "2.wav", "1.wav", "go!.wav"])
words = ["CAUTION", "CARE", "LONG", "1", "2", "3", "4", "5", "SQUARE", "HAIRPIN", "TIGHTHAI", "RIGHT", "LEFT",
         "OVERCRES", "OVERJUMP", "OVERBR", "UNDERBR", "OVERFIN", "OVERBUMP", "TIGHTENS", "OPENS", "DONTCUT",
         "ROCKS", "CONES", "BAILS", "TREES", "TREE", "GATE", "THRUGATE", "POST", "FENCE", "WALL", "DITCH", "BANK",
         "TYRES", "WATERSP", "LOGS", "HOLEINS", "HOLEOUT", "INTO"]
calls, calls_rate = load_samples(f"{folder}/codriver", [w + ".WAV" for w in words])

# The front end plays its own sounds before it hands over to the stage; the count-down is over
# before the car drives off.
handover = 4.0
counted = heard_samples(dump, rate, countdown, countdown_rate, handover, accelerate)
if counted != ["5.wav", "4.wav", "3.wav", "2.wav", "1.wav", "go!.wav"]:
    sys.exit(f"the count-down said {counted}, not five to one and go")
said = [name[:-4] for name in heard_samples(dump, rate, calls, calls_rate, accelerate, len(dump) / rate)]
wanted = ["CAUTION", "LONG", "3", "LEFT", "OVERCRES", "TIGHTENS", "DONTCUT", "ROCKS", "INTO",
          "CARE", "TIGHTHAI", "RIGHT", "OVERBR", "OPENS", "WATERSP"]
if said != wanted:
    sys.exit(f"the co-driver said {said},\nnot {wanted}")
PY
