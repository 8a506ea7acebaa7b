#!/usr/bin/env bash
# A network race of three programs on 127.0.0.1, each headless with a home and a script of its
# own. HOST hosts a time trial from the connection menu; JOIN and LATE find its session and join
# it; JOIN says hello in the staging menu's chat; the host chooses Australia and leads the others
# through the lobby (its window losing the focus there until its service screen) and their
# service screens into the race, and they start together. All three
# drive for a while and stop; then the program of the player in the host's first network slot
# (whichever joiner the lobby stored first) is killed. The host's board still ranks the other
# joiner behind the emptied slot; the two left drive on to the finish, show the network results
# of the two of them and end on their end-of-stage network menus, whose chat windows open empty.
# On the way the connection menu, the session list and the staging menu show their current items
# on the network menus' strips.
# Ports are chosen free and nothing is sent beyond the loopback address.
#
# Each program runs its virtual clock as fast as it can while the network's answers take real
# time, so the scripts hold at `wait` lines until this test makes the file named: it does so when
# the logs or the dumped frames show a step done (the session created, the others joined, JOIN's
# line sent, the service screens open, the stages loaded, the cars stopped, the player gone, the
# results built), and the programs act in step whatever their speeds.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"
source "$here/lib/network_three.bash"

# Every machine's set-up and repair screen comes before the stage; each leaves it once all are
# on it.
leave_service() { echo "$t wait $home/service"; continue_service 1000; }
{
    to_connection_menu
    echo "$t dump link.bmp"
    key 13 2000
    echo "$t wait $home/said"; t=$((t + 1500))
    key 39; key 39; key 39 3000
    echo "$t dump staging.bmp"
    key 38 500
    echo "$t dump go.bmp"
    key 13 500
    # The host's window loses the focus as it leads the others into the lobby and gets it back on
    # its service screen: meanwhile its lobby still starts the race for all.
    echo "$t focus out"
    echo "$t wait $home/service"; echo "$t focus in"; continue_service 1000
    echo "$t wait $home/racing"
    drive_and_stop
    # The first joiner is gone: the board still shows the host and the other joiner.
    echo "$t wait $home/left"
    for f in 0 1 2 3; do echo "$((t + 1000 + 300 * f)) dump board$f.bmp"; done
    t=$((t + 2500))
    drive_to_results HOST
} >HOST.txt
joiner() {
    to_connection_menu
    key 13 2500
    echo "$t dump sessions.bmp"
    key 13 2000
    echo "$t wait $home/joined"; t=$((t + 1000))
    [ "$1" = JOIN ] && { key 9 300; type_keys "HI 123"; key 13 300; key 9 300; echo "$t dump said.bmp"; }
    leave_service
    echo "$t wait $home/racing"
    drive_and_stop
    # The one who leaves is killed while it holds here.
    echo "$t wait $home/stays-$1"
    drive_to_results "$1"
}
joiner JOIN >JOIN.txt
joiner LATE >LATE.txt

start_three
# The host moves on once JOIN's line is sent and has had a moment to arrive, so that a slower JOIN
# is not still typing when the race takes it to its service screen.
await "JOIN said hello" test -f JOIN.run/said.bmp
sleep 1
touch said
race_three
for name in HOST JOIN LATE; do await "$name stopped" test -f "$name.run/stopped.bmp"; done
# The host's game record, saved when the lobby handed over to the race, holds the players in the
# slots the lobby gave them: the one in the first slot leaves.
leaver=$(python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); print(d[396:408].split(b"\0")[0].decode())' \
    HOST/c/qvrally/save/zeVurud.cfg)
case $leaver in
JOIN) stayer=LATE; kill -KILL "${pids[1]}"; wait "${pids[1]}" 2>/dev/null || true; alive=("${pids[0]}" "${pids[2]}") ;;
LATE) stayer=JOIN; kill -KILL "${pids[2]}"; wait "${pids[2]}" 2>/dev/null || true; alive=("${pids[0]}" "${pids[1]}") ;;
*) fail "the host's first network slot holds '$leaver'" ;;
esac
both_left() { logged HOST "Network player $leaver has left the race" && logged $stayer "Network player $leaver has left the race"; }
await "the others saw $leaver leave" both_left
touch left "stays-$stayer"
for name in HOST $stayer; do
    await "$name built its results" logged "$name" 'Network stage results of'
    touch "results-$name"
done
touch all-results
for pid in "${alive[@]}"; do
    await "the programs ended" ended "$pid"
    wait "$pid" || fail "a program exited with $?"
done

for name in HOST $stayer; do
    logged "$name" 'Network stage results of 2 players' || fail "$name's results are not of the two left"
    logged "$name" 'Program finished normally' || fail "$name did not finish normally"
done
logged JOIN 'JOINED SESSION' || fail "JOIN did not join"

PYTHONPATH=$here python3 - HOST.run $stayer.run $leaver HOST/c/error.txt $stayer/c/error.txt <<'PY'
import re, sys
from frames import glyph_scale, hundredths, load, read_text, shows_text, white

host, stayer, leaver, *logs = sys.argv[1:]
stayer_name = stayer.split(".")[0]
bright = lambda r, g, b: r > 200 and g > 150

# The host's staging menu lists the three players and shows JOIN's line in the chat box.
players = [read_text(f"{host}/staging.bmp", 0.22, 0.26 + 0.052 * i, 0.45, 0.3 + 0.052 * i) for i in range(4)]
if sorted(players[:3]) != ["HOST", "JOIN", "LATE"] or players[3]:
    sys.exit(f"the host's staging menu lists {players}")
said = read_text(f"{host}/staging.bmp", 0.12, 0.77, 0.5, 0.815)
if said != "JOIN:HI123":
    sys.exit(f"the host's chat box shows {said!r}, not JOIN's line")

# The current item of each network menu stands on a strip 20 pixels high, reaching five pixels past
# its text on either side: the connection menu's provider and the session found, centred; the
# staging menu's country, from its text's left edge at 53; its go item, to the right edge at 538.
def strip(path):
    width, height, pixel = load(path)
    rim = [(x, y) for y in range(height) for x in range(width) if pixel(x, y) == (250, 220, 40)]
    if not rim:
        return None
    left, top = min(x for x, _ in rim), min(y for _, y in rim)
    return left, top, max(x for x, _ in rim) - left + 1, max(y for _, y in rim) - top + 1
for path, fits in ((f"{host}/link.bmp", lambda l, t, w, h: t == 189 and abs(2 * l + w - 640) <= 1),
                   (f"{stayer}/sessions.bmp", lambda l, t, w, h: t == 154 and abs(2 * l + w - 640) <= 1),
                   (f"{host}/staging.bmp", lambda l, t, w, h: (l, t) == (48, 56)),
                   (f"{host}/go.bmp", lambda l, t, w, h: (l + w, t) == (543, 333))):
    box = strip(path)
    if box is None or box[3] != 20 or not fits(*box):
        sys.exit(f"{path}'s highlight strip is {box}")

def clearest(name, page, read, good, frames=4):
    """What the first of the page's frames that reads as it should shows, else the first."""
    shown = [read(f"{name}/{page}{f}.bmp") for f in range(frames)]
    return next((s for s in shown if good(s)), shown[0])

# With the first slot emptied, the host's board still ranks the host and the joiner in the slot
# after it, and nobody on a third row. Each name stands whole just past its row (from 140 of 640,
# clear of the car's badge), 14 pixels tall from a little below the row's text height.
def board(path):
    tops = [(text_y + 655) * 480 >> 16 for text_y in (2293, 4915, 7536)]
    return [read_text(path, 0.215, (top + 0.5) / 480, 0.45, (top + 14.5) / 480) for top in tops]
ranked = lambda rows: sorted(rows[:2]) == sorted(["HOST", stayer_name]) and not rows[2]
shown = clearest(host, "board", board, ranked)
if not ranked(shown):
    sys.exit(f"after {leaver} left, the host's board ranks {shown}")

# Both machines built the same table of the two players left, in order of their stage times, and
# show it: each row's name and time, and not the one who left, in one of the eight frames (the
# replay behind the page may cross the text in others, or in many where a car that rolled lies
# still behind it or the cars drove close together: a bright edge of a body may ink two blank
# cells of a glyph).
def logged_table(log):
    line = next(line for line in open(log, encoding="latin-1") if line.startswith("Network stage results of"))
    return re.findall(r"[:,] ([^ ,]+) (\d\d:\d\d\.\d\d)", line)
tables = [logged_table(log) for log in logs]
if tables[0] != tables[1]:
    sys.exit(f"the two machines' results differ: {tables}")
rows = tables[0]
if sorted(name for name, _ in rows) != sorted(["HOST", stayer_name]) or not 500 < hundredths(rows[0][1]) <= hundredths(rows[1][1]):
    sys.exit(f"the network results are not the two players' times in order: {rows}")
def shows_table(path):
    shown = all(shows_text(path, 0.1, y, 0.4, y + 0.07, name, stray=2) and
                shows_text(path, 0.6, y, 0.9, y + 0.07, time, stray=2) for (name, time), y in zip(rows, (0.29, 0.365)))
    return shown and not shows_text(path, 0.1, 0.44, 0.4, 0.51, leaver)
for name in (host, stayer):
    if not any(shows_table(f"{name}/results{f}.bmp") for f in range(8)):
        sys.exit(f"{name}'s results page does not show {rows}")

# The stage's name at the top right of the results stands on the line 0.11 H + 1 pixels down:
# its lowest ink is on the row above that line. That row is the scene's first, whose sky can be
# as white as the text (the low sun's glare lies under the name for as long as the replay drives
# towards it), so the name's lowest row is where its first glyph ends: the glyph starts at the
# top left of the name's ink above that row, on the page's dark band.
def name_bottom(path):
    width, height, pixel = load(path)
    line = (height * int(0.11 * 65536)) >> 16
    inked = [(y, x) for y in range(int(0.05 * height), line)
             for x in range(int(0.6 * width), int(0.9 * width)) if white(*pixel(x, y))]
    if not inked:
        return None, line
    top, left = inked[0][0], min(x for _, x in inked)
    scale = glyph_scale(path, left, top)
    return (top + 7 * scale - 1 if scale else None), line
for name in (host, stayer):
    bottom, line = clearest(name, "results", name_bottom, lambda found: found[0] == found[1], 8)
    if bottom != line:
        sys.exit(f"{name}'s stage name at the top right ends on row {bottom}, not {line}")

# The end-of-stage network menus: the chat window opens empty, without JOIN's line of the staging
# menu; the host offers to go on or quit, the guest only to quit.
for name, buttons in ((host, "CONTINUEQUIT"), (stayer, "QUIT")):
    shown = clearest(name, "menu", lambda path: read_text(path, 0.0, 0.94, 1.0, 0.995, bright), buttons.__eq__)
    if shown != buttons:
        sys.exit(f"{name}'s network menu shows {shown!r}")
    said = clearest(name, "menu", lambda path: read_text(path, 0.03, 0.55, 0.5, 0.6, bright), "".__eq__)
    if said:
        sys.exit(f"{name}'s network menu opens on an earlier chat line: {said!r}")
PY
