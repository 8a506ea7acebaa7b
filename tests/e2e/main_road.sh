#!/usr/bin/env bash
# The main road, played from the main menu with keys alone: the skill level set to novice in the
# options, so that the first stage ends with the save prompt; a championship with the set-up's
# car and the name ROAD; the welcome screen of the first country; the service screen, left by its
# continue item; the count-down; the first stage driven to the finish with the accelerator held;
# over the replay the stage results, the new stage record, the rally standings and the save
# prompt, which saves the game into the first slot; the menu's quit, confirmed, back to the main
# menu; the load-game menu listing that slot; and the main menu's quit item ending the program.
# Each step is checked in the log, in that order, and in the frames a player would see; the record
# must be in the settings file written by the quit item and the slot must hold the game.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

demo_home "$home/demo"

# Virtual keys: 37 left, 38 up, 39 right, 40 down, 13 Return, 27 Escape, letters as themselves.
t=2600
{
    echo "$t dump home.bmp"
    choose_novice
    # Three more turns reach the championship; its set-up starts on start.
    key 39 400; key 39 400; key 39 400; key 13 1300
    echo "$t dump setup.bmp"
    key 13 1000
    type_keys "ROAD"
    echo "$t dump name.bmp"
    key 13 0
    echo "$((t + 700)) dump welcome.bmp"
    continue_service 2700
    for ((f = 0; f < 16; ++f)); do echo "$((t + 1200 + 500 * f)) dump count$((100 + f)).bmp"; done
    echo "24500 key 38 down"
    echo "41500 dump driving.bmp"
    echo "51500 dump finished.bmp"
    echo "52000 key 38 up"
    echo "52500 dump stopped.bmp"
    echo "56000 dump results.bmp"
    echo "56500 dump replay.bmp"
    # Return turns the pages a second apart; each is dumped just before the next Return.
    t=57000
    for page in record standings question slots; do
        key 13 1000
        echo "$t dump $page.bmp"
        t=$((t + 500))
    done
    # The first slot: the save is reported for about a second, then the menu comes up.
    key 13 500
    echo "$t dump saved.bmp"
    # The menu's quit, right of continue, and yes, above no.
    t=65000
    echo "$t dump menu.bmp"
    key 39 500
    key 13 600
    echo "$t dump quit.bmp"
    key 38 400
    key 13 3000
    # The load-game item, two turns to the left; back; the quit item, one turn to the right.
    echo "$t dump frontend.bmp"
    key 37 400; key 37 400; key 13 1200
    echo "$t dump load.bmp"
    key 27 1300
    key 39 400; key 13
    # Only reached when the quit item did not end the program.
    echo "$((t + 5000)) quit"
} >script.txt
run_game "$game"

# The log's lines of the road, each after the one before it.
line=0
for step in 'Init ChampionshipNameEntryMenu_Initialise 1' 'ENTERING WELCOME SCREEN' 'CloseWelcomeScreen' \
    'ENTERING SETUP REPAIR' 'CLOSING SETUP/REPAIR' 'ONE PLAYER GAME STARTED' 'Using d:\game\NZ\1\NZ1 for path in game' 'LOADED TRACK AND HEIGHT DATA' \
    'GAMESAVE: Saving game...' 'EndStageQuit' 'Init LoadGameSlotSelect_Initialise 1' '!!! QUIT !!!' \
    'Program finished normally'; do
    line=$(STEP=$step awk -v from="$line" 'NR > from && index($0, ENVIRON["STEP"]) { print NR; exit }' "$log")
    [ -n "$line" ] || fail "no '$step' in the log after the steps before it"
done

PYTHONPATH=$here python3 - demo/c/qvrally/save count*.bmp <<'PY'
import hashlib, re, struct, sys
from frames import count, counts_down_then_starts, hundredths, main_menu, read_text, region, stage_clock, white

save = sys.argv[1]
near = lambda colour, d=8: lambda r, g, b: all(abs(a - c) <= d for a, c in zip((r, g, b), colour))
title = near((250, 220, 40), 0)
yellow = lambda r, g, b: r > 240 and g > 240 and b < 40
red = lambda r, g, b: r > 200 and g < 60 and b < 60
gold = near((240, 186, 0))
pulse = lambda r, g, b: r > 230 and 60 < g < 220 and b < 40
scene = lambda name: hashlib.md5(str(region(name, 0.2, 0.4, 0.8, 0.9)).encode()).hexdigest()

def check(ok, message):
    if not ok:
        sys.exit(message)

check(main_menu("home.bmp") and read_text("home.bmp", 0.2, 0.82, 0.8, 0.92, title) == "CHAMPIONSHIP",
      "the program did not open on the main menu at its championship item")
check(read_text("skill.bmp", 0.3, 0.4, 0.7, 0.46, red) == "NOVICE", "the skill level menu does not offer novice")
check(read_text("setup.bmp", 0.6, 0.04, 1.0, 0.1) == "CHAMPIONSHIP", "no championship set-up after the main menu")
check(read_text("name.bmp", 0.55, 0.42, 0.9, 0.52, red) == "ROAD", "the name entry does not show the typed name")

band = region("welcome.bmp", 0.0, 0.0, 1.0, 0.3)
check(count(band, near((20, 40, 120), 4)) > 0.9 * len(band), "the welcome screen does not show the country's flag")
check((read_text("welcome.bmp", 0.2, 0.68, 0.8, 0.76), read_text("welcome.bmp", 0.2, 0.76, 0.8, 0.81)) ==
      ("WELCOMETO", "NEWZEALAND"), "the welcome screen does not welcome the player to the first country")
check(counts_down_then_starts(sys.argv[2:]), "the stage did not count down and start")

driving = stage_clock("driving.bmp")
finish = stage_clock("finished.bmp")
check(driving is not None and driving > 0 and scene("driving.bmp") != scene("count115.bmp"),
      "the car is not under way on the stage")
check(finish is not None and finish > driving and stage_clock("stopped.bmp") == finish,
      "the stage clock did not stop at the finish")

for name in ("results", "record", "standings"):
    check(count(region(name + ".bmp", 0.0, 0.0, 0.5, 0.11), gold) >= 50, f"no page title on {name}.bmp")
# Only the player's own row is drawn in the pulse colour.
shown = read_text("results.bmp", 0.7, 0.2, 1.0, 0.95, pulse)
check(hundredths(shown) == finish, f"the stage results show the player's time as {shown!r}, the stage ended at {finish}")
check(scene("results.bmp") != scene("replay.bmp"), "the stage's replay does not run behind the results")
check(read_text("record.bmp", 0.3, 0.34, 0.7, 0.38) == "NEWRECORD", "the record page does not show a new record")
check(read_text("question.bmp", 0.2, 0.38, 0.8, 0.47, yellow) == "SAVETHEGAME?", "no save question after the standings")
check(read_text("slots.bmp", 0.2, 0.28, 0.8, 0.35, yellow) == "SAVEYOURGAME", "no list of save slots after yes")
check(read_text("saved.bmp", 0.3, 0.38, 0.7, 0.44) == "GAMESAVED", "the save was not reported")
check(read_text("menu.bmp", 0.0, 0.93, 1.0, 1.0) == "CONTINUE", "no menu at the bottom after the save")
check(read_text("quit.bmp", 0.2, 0.3, 0.8, 0.7, yellow) == "QUITTHEGAME?", "no quit question from the menu")
check(main_menu("frontend.bmp"), "the game did not hand back to the main menu")

lines = [read_text("load.bmp", 0.2, (57 + 17 * line) / 480, 0.8, (75 + 17 * line) / 480) for line in range(12)]
check(re.fullmatch(r"ROAD:[A-Z]{6}\d{1,2}\d\d:\d\d:\d\d\d{4}", lines[0]) and set(lines[1:]) == {"EMPTY"},
      f"the load-game menu lists the slots as {lines}")

slot = open(f"{save}/SAVESLOT0.qvs", "rb").read()
check(len(slot) == 1708, f"the saved slot holds {len(slot)} bytes")
check_word, magic, length = struct.unpack_from("<III", slot, 0)
complement, = struct.unpack_from("<I", slot, 1704)
check(magic == 0x12348765 and length == 1680 and complement == check_word ^ 0xFFFFFFFF and
      check_word & 0xAA000000 == 0xAA000000, "the saved slot's magic, length or check word is wrong")
check(slot[12:24].split(b"\0")[0] == b"ROAD" and slot[12 + 316] == 0 and slot[1702] == 0,
      "the slot does not hold ROAD's championship after its first stage at the lowest skill")

settings = open(f"{save}/zeVurud.cfg", "rb").read()
check(len(settings) == 7712 and settings[36] == 6, "the quit item did not write the settings")
record = settings[4092:4092 + 30]
time, packed = struct.unpack_from("<HH", record, 26)
check(record[:12].split(b"\0")[0] == b"ROAD" and time == finish and packed & 0x10,
      f"the first stage's record is {record[:12]!r} in {time}, not ROAD's {finish}")
PY
