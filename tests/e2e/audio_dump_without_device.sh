#!/usr/bin/env bash
# A machine without sound still writes the mixer's dump: the game runs in a window (SDL's dummy
# video) on the real clock with an audio driver SDL does not have, as on a machine without a
# sound device, and the audio dump asked for. The terminal says once that there is no sound; the
# main menu's music and sounds play into the dump all the same, and the program ends normally.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"

demo_home "$home/demo"
log=$home/demo/c/error.txt
QV_HOME=$home/demo QV_LOG=1 QV_AUDIO_DUMP=$home/dump.wav SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=none "$game" \
    >out.txt 2>err.txt &
running=$!

# The front end's timer starts as the main menu slides in, with its music.
for _ in $(seq 1 1200); do
    grep -aq 'TIMER VALUES' "$log" 2>/dev/null && break
    kill -0 "$running" 2>/dev/null || { echo "Game ended before the menus"; tail -n 20 err.txt; exit 1; }
    sleep 0.05
done
grep -aq 'TIMER VALUES' "$log" || { echo "the menus never started"; exit 1; }
sleep 3

kill -TERM "$running"
status=0
wait "$running" || status=$?
running=0
[ "$status" -eq 0 ] || { echo "Game exited with $status after SIGTERM"; tail -n 20 err.txt; exit 1; }
grep -aq 'Program finished normally' "$log" || { echo "the program did not finish normally"; exit 1; }
[ "$(wc -l <err.txt)" -eq 1 ] && grep -q '^no sound: SDL audio: ' err.txt ||
    { echo "the terminal did not say once that there is no sound:"; cat err.txt; exit 1; }
[ -s dump.wav ] || { echo "no audio dump was written"; exit 1; }
python3 - dump.wav <<'PY'
import array, struct, sys

data = open(sys.argv[1], "rb").read()
rate, = struct.unpack_from("<I", data, 24)
samples = array.array("h")
samples.frombytes(data[44:44 + (len(data) - 44) // 2 * 2])
seconds = len(samples) / 2 / rate
if seconds < 3:
    sys.exit(f"the dump holds {seconds:.1f} s, not the menu's 3 s and more")
loud = sum(1 for s in samples if abs(s) > 500)
if loud < rate // 2:
    sys.exit(f"the dump is silent ({loud} loud samples in {seconds:.1f} s)")
PY
