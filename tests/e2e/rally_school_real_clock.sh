#!/usr/bin/env bash
# The rally school's first looping lesson on the real clock, in a window on a virtual X display,
# its keys sent through the window system as a player's are, and the game short of processor
# time: it shares one processor with a busy program. The pupil drives as the reference driver
# did (straight on, full right lock, the turn let go once the fourth loop is done), reacting to what
# the game says as a player reacts to the screen; every line of the four loops counts, in order,
# and the lesson passes, which opens the next task.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/lib/x_display.bash"

demo_home "$home/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg school=0,1
log=$home/demo/c/error.txt

start_x_display
busy_processor
QV_HOME=$home/demo QV_LOG=1 SDL_AUDIODRIVER=dummy taskset -c "$cpu" "$game" >out.txt 2>err.txt &
running=$!

# The front end's timer starts as the main menu slides in; the menu takes keys once it is in.
await '***--- TIMER VALUES' 60
sleep 8
window=$(xdotool search --onlyvisible --pid "$running" 2>/dev/null | head -n 1)
[ -n "$window" ] && xdotool windowfocus "$window" 2>/dev/null
press Right
press Right
press Right
press Return
await 'MENUMOVE_GO_TO_RALLY_SCHOOL' 10
await 'GOING INTO THE RALLY SCHOOL FRONTEND' 30
sleep 4
press Return 4 # the easy level
press Return   # its second task, a looping one
await 'RS               level:0, task 1' 30

# The lesson's drive: the reference driver's keys, each at its moment of the lesson.
await 'RS               lesson started' 60
xdotool keydown Up
sleep 1.2
xdotool keydown Right
# Told to head for the finish as the fourth loop ends, the pupil lets the turn go a moment later.
await 'RS               loop: 4' 90
sleep 0.3
xdotool keyup Right
xdotool keydown Left
sleep 0.32
xdotool keyup Left
sleep 2.1
xdotool keyup Up
xdotool keydown Down
sleep 2
xdotool keyup Down
await 'total mark for the rally school' 30
sleep 12
press Return 3 # the marks page, back to the easy level

stop_game

crossings=$(grep -a 'Line Index:' "$log" | sed 's/.*current line //' | tr -d '\r' | tr '\n' ' ')
[ "$crossings" = "$(for _ in 1 2 3 4; do printf '0 1 2 3 4 5 '; done)" ] ||
    { echo "the loops' lines were not crossed 0 to 5 four times: $crossings"; exit 1; }
[ "$(grep -ac 'RS               loop: ' "$log")" -eq 4 ] || { echo "four loops were not counted"; exit 1; }
progress=$(od -An -tu1 -j $((1492 + 1729)) -N1 demo/c/qvrally/save/zeVurud.cfg | xargs)
[ $(((progress >> 2) & 7)) -eq 2 ] || { echo "the lesson did not pass (progress $progress)"; grep -a 'total mark' "$log"; exit 1; }
# The school's movies play their sound on the program's one audio device, beside the menus' own.
! grep -q '^no sound: ' err.txt || { echo "the school had no sound:"; grep '^no sound: ' err.txt; exit 1; }
