#!/usr/bin/env bash
# The network staging menu's chat on the real clock, in a window on a virtual X display, typed
# through the window system by its typing tool at its delay of 100 ms (a key every 50 ms or so,
# each down for half of that), with the game short of processor time: it shares one processor
# with a busy program. A host on 127.0.0.1 opens the chat with Tab, types "hello host good luck",
# says it with Return and closes the chat with Tab: the chat box, read from the X screen, shows
# the host's line with every doubled letter. Nothing is sent beyond the loopback address.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/lib/x_display.bash"

demo_home "$home/demo"
"$mkdata" --settings demo/c/qvrally/save/zeVurud.cfg players=4 name=HOST
log=$home/demo/c/error.txt

# The window shows the game's 640x480 picture at its own size, so that its text reads as in a dump.
start_x_display
busy_processor
QV_DPLAY_PORT=0 QV_DPLAY_QUERY_PORT=0 QV_DPLAY_ADDRESS=127.0.0.1:9 QV_HOME=$home/demo QV_LOG=1 QV_SCALE=int \
    SDL_AUDIODRIVER=dummy taskset -c "$cpu" "$game" >out.txt 2>err.txt &
running=$!

# The front end's timer starts as the main menu slides in; the menu takes keys once it is in. The
# time trial's set-up, its start item and the name entry lead on to the connection menu, whose
# Return hosts the session.
await '***--- TIMER VALUES' 60
sleep 8
window=$(xdotool search --onlyvisible --pid "$running" 2>/dev/null | head -n 1)
[ -n "$window" ] || { echo "the game's window is not shown"; exit 1; }
xdotool windowfocus "$window" 2>/dev/null || true
press Right 0.4
press Right 0.4
press Return 1.3
press Return 1.3
press Return 1.5
press Return 1
await 'Created session' 30
sleep 3
press Tab 0.5
xdotool type --delay 100 "hello host good luck"
sleep 0.5
press Return 0.5
press Tab 1
cp screen/Xvfb_screen0 screen.xwd
eval "$(xdotool getwindowgeometry --shell "$window")"

stop_game

PYTHONPATH=$here python3 - "$X" "$Y" "$WIDTH" "$HEIGHT" <<'PY'
import sys
from frames import read_text, save_x_window

left, top, width, height = map(int, sys.argv[1:])
if (width, height) != (640, 480):
    sys.exit(f"the window is {width}x{height}, not the game's picture at its own size")
save_x_window("screen.xwd", left, top, width, height, "window.bmp")
# With the chat closed its box shows the newest line, the host's own.
said = read_text("window.bmp", 0.12, 0.77, 0.6, 0.815)
if said != "HOST:HELLOHOSTGOODLUCK":
    sys.exit(f"the chat box shows {said!r}, not the host's hello host good luck")
PY
