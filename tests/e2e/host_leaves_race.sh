#!/usr/bin/env bash
# A network race of three programs whose host leaves mid-stage: HOST, JOIN and LATE start the
# race together and drive for a while; HOST's program quits. The two left keep the session, one of
# them its host now: both drive on to the finish, build the results of the two of them, and end on
# their end-of-stage network menus, the new host's offering to go on to the next stage.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"
source "$here/lib/network_three.bash"

{
    host_to_service
    echo "$t wait $home/service"; continue_service 1000
    echo "$t wait $home/racing"
    drive_and_stop
    echo "$t wait $home/host-quits"
    echo "$t quit"
} >HOST.txt
joiner() {
    joiner_to_service
    echo "$t wait $home/service"; continue_service 1000
    echo "$t wait $home/racing"
    drive_and_stop
    echo "$t wait $home/host-gone"
    drive_to_results "$1"
}
joiner JOIN >JOIN.txt
joiner LATE >LATE.txt

start_three
race_three
for name in HOST JOIN LATE; do await "$name stopped" test -f "$name.run/stopped.bmp"; done
touch host-quits
await_host_gone
touch host-gone
finish_two JOIN LATE

# One of the two left hosts the session now: its end-of-stage menu offers to go on or quit, the
# other's only to quit.
PYTHONPATH=$here python3 - JOIN.run LATE.run <<'PY'
import sys
from frames import read_text

bright = lambda r, g, b: r > 200 and g > 150
def buttons(name):
    shown = [read_text(f"{name}/menu{f}.bmp", 0.0, 0.94, 1.0, 0.995, bright) for f in range(4)]
    return next((s for s in shown if s in ("CONTINUEQUIT", "QUIT")), shown[0])
menus = sorted(buttons(name) for name in sys.argv[1:])
if menus != ["CONTINUEQUIT", "QUIT"]:
    sys.exit(f"the two left show the network menus {menus}, not one host's and one guest's")
PY
