#!/usr/bin/env bash
# The player's settings are never lost. A settings file of the right size full of random bytes is
# refused with one line on stderr and in the log, kept beside as .bad, and the game plays on the
# defaults. A volume changed in the options survives the program ending by SIGTERM or Ctrl+C
# while the sound page is still open, and leaving the options writes it at once (the program is
# then killed outright). Each time a restart takes the file it left, the new level in it.
# Virtual keys: 13 Return, 27 Escape, 37 left, 39 right, 40 down.
source "$(dirname "$0")/lib/scratch.bash"
source "$(dirname "$0")/lib/demo_home.bash"

demo_home "$home/demo"
settings=demo/c/qvrally/save/zeVurud.cfg
log=demo/c/error.txt
export QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt QV_PLAYER_NAME=TESTER

fail() { echo "$1"; [ -f err.txt ] && head -n 20 err.txt; exit 1; }
press() { echo "$t key $1 down"; echo "$((t + 50)) key $1 up"; t=$((t + ${2:-300})); }
enter() { press "$1" 1200; }
# From the main menu's first item to the sound page, where the effects level is the current row.
open_sound_page() {
    press 39 400; press 39 400; press 39 400; press 39 400; enter 13
    enter 13
    press 40; enter 13
}
# The main menu opens where it was left; the scripts start from its first item.
first_menu_item() {
    python3 -c "import sys; b = bytearray(open(sys.argv[1], 'rb').read()); b[36] = 0; open(sys.argv[1], 'wb').write(b)" "$settings"
}
effects_level() { od -An -tu1 -j 13 -N1 "$settings" | awk '{ print $1 % 128 }'; }
# Runs the game to its own end.
run() {
    timeout 120 "$game" >out.txt 2>err.txt || fail "Game exited with $?"
}
# Starts the game, waits for the frame the script dumps once its keys are in, then ends the
# program with the signal; its exit status is left in status.
run_until() {
    local frame=$1 signal=$2
    rm -f "$frame"
    first_menu_item
    "$game" >out.txt 2>err.txt &
    running=$!
    for ((i = 0; i < 1200; i++)); do [ -f "$frame" ] && break; sleep 0.1; done
    [ -f "$frame" ] || fail "the script never reached $frame"
    kill -"$signal" "$running"
    status=0
    wait "$running" || status=$?
    running=0
}
# A second start takes the file as it is: the sound page offers the level and a quit keeps it.
restart_keeps() {
    t=2600
    { open_sound_page; echo "$t quit"; } >script.txt
    first_menu_item
    run
    ! grep -aq 'damaged' err.txt "$log" || fail "$1: the restart refused the settings the game wrote"
    [ "$(effects_level)" -eq "$2" ] || fail "$1: after a restart the effects level is $(effects_level), not $2"
}

# Random bytes of the right size.
python3 -c "import random, sys; random.seed(7712); sys.stdout.buffer.write(bytes(random.randrange(256) for _ in range(7712)))" >"$settings"
cp "$settings" random.cfg
t=2600
{ echo "$t dump menu.bmp"; echo "$((t + 100)) quit"; } >script.txt
run
path=$(cd "$(dirname "$settings")" && pwd)/zeVurud.cfg
expected="Quorvel Rally: the settings file $path is damaged (not a settings record); it is kept as $path.bad and the game starts from the defaults"
[ "$(cat err.txt)" = "$expected" ] || fail "stderr is not the one line on the damaged file: $(cat err.txt)"
grep -aqF "${expected#Quorvel Rally: }" "$log" || fail "the log does not say the settings file was damaged"
cmp -s random.cfg "$settings.bad" || fail "the damaged file was not kept as it was beside as .bad"
python3 - "$settings" <<'PY' || fail "the game did not play on the defaults"
import struct, sys
data = open(sys.argv[1], "rb").read()
magic, = struct.unpack_from("<I", data, 0)
assert len(data) == 7712 and magic == 0x87651234, "the settings written at the end are not a record"
assert data[52:52 + 7] == b"TESTER\0", f"player 1 is {data[52:64]!r}"
assert data[13] & 0x7F == 3 and data[15] & 0x7F == 3, "the sound levels are not the defaults"
assert data[3224:3224 + 12] == b"T. HARKONEN\0", "the championship table is not the built-in one"
PY

# Ended by a signal on the sound page, the effects level two steps down (3 to 1), then up to 5.
for case in "TERM 37 2 1" "INT 39 4 5"; do
    read -r signal key steps want <<<"$case"
    t=2600
    {
        open_sound_page
        for ((i = 0; i < steps; i++)); do press "$key"; done
        echo "$t dump sound.bmp"; echo "$((t + 10)) wait never"
    } >script.txt
    run_until sound.bmp "$signal"
    [ "$status" -eq 0 ] || fail "SIG$signal ended the program with $status"
    [ ! -s err.txt ] || fail "SIG$signal: the run wrote to stderr"
    [ "$(effects_level)" -eq "$want" ] || fail "after SIG$signal the effects level is $(effects_level), not $want"
    restart_keeps "SIG$signal" "$want"
done

# Leaving the options writes the settings: the program killed outright on the main menu keeps
# the level set (5 down to 2).
t=2600
{
    open_sound_page; press 37; press 37; press 37
    enter 27; enter 27; enter 27
    echo "$t dump main.bmp"; echo "$((t + 10)) wait never"
} >script.txt
run_until main.bmp KILL
[ "$(effects_level)" -eq 2 ] || fail "leaving the options did not write the settings: effects level $(effects_level), not 2"
restart_keeps "leaving the options" 2
