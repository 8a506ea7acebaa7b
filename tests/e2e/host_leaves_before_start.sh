#!/usr/bin/env bash
# A network race of three programs whose host leaves before the start: HOST, JOIN and LATE reach
# their set-up and repair screens; HOST leaves its own, loads the stage and, waiting on the start
# line for the others, quits. The one of the two left that holds the lower player id becomes the
# host: it leaves its service screen first and, waiting for the other on the start line, says that
# it waits as the new host; then the other comes, and the new host starts the race. Both drive to
# the finish and build the results of the two of them.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"
source "$here/lib/network_three.bash"

{
    host_to_service
    echo "$t wait $home/service-HOST"; continue_service 1000
    echo "$t wait $home/host-quits"
    echo "$t quit"
} >HOST.txt
joiner() {
    joiner_to_service
    echo "$t wait $home/service-$1"; continue_service 1000
    echo "$t wait $home/loaded-$1"
    for f in 0 1 2 3 4 5 6 7 8 9; do echo "$((t + 3000 + 500 * f)) dump wait$f.bmp"; done
    t=$((t + 8000))
    echo "$t wait $home/go"
    drive_to_results "$1"
}
joiner JOIN >JOIN.txt
joiner LATE >LATE.txt

start_three
await "every service screen opened" both_logged HOST JOIN 'ENTERING SETUP REPAIR'
await "every service screen opened" logged LATE 'ENTERING SETUP REPAIR'
touch service-HOST
await "the host loaded its stage" logged HOST 'Setting initial shadow position'
touch host-quits
await "the host's program ended" ended "${pids[0]}"
wait "${pids[0]}" || fail "the host's program exited with $?"

# The host's game record, saved when the lobby handed over to the race, holds the two others in
# its first two network slots, each with its player id: the lower id hosts next.
read -r host guest < <(python3 -c '
import struct, sys
d = open(sys.argv[1], "rb").read()
slots = [(struct.unpack_from("<I", d, 396 + 156 * s + 140)[0], d[396 + 156 * s:408 + 156 * s].split(b"\0")[0].decode()) for s in (0, 1)]
print(" ".join(name for _, name in sorted(slots)))' HOST/c/qvrally/save/zeVurud.cfg)
case "$host $guest" in "JOIN LATE" | "LATE JOIN") ;; *) fail "the host's network slots hold '$host' and '$guest'" ;; esac

touch "service-$host"
await "the new host loaded its stage" logged "$host" 'Setting initial shadow position'
touch "loaded-$host"
await "the new host waited on the start line" test -f "$host.run/wait9.bmp"
touch "service-$guest"
await "the other loaded its stage" logged "$guest" 'Setting initial shadow position'
touch "loaded-$guest" go
await "the two saw the host leave" both_logged JOIN LATE 'Network player HOST has left the race'
finish_two JOIN LATE

PYTHONPATH=$here python3 - "$host.run" <<'PY'
import sys
from frames import shows_text

# The title font's line, each word of it (its glyphs stand too far apart across a space), and not
# the wait for the other players.
new_host = sys.argv[1]
said = lambda path: all(shows_text(path, 0.0, 0.3, 1.0, 0.7, word) for word in ("WAITING", "NEW", "HOST")) and \
    not shows_text(path, 0.0, 0.3, 1.0, 0.7, "OTHER")
if not any(said(f"{new_host}/wait{f}.bmp") for f in range(10)):
    sys.exit("the new host does not say on the start line that it waits as the new host")
PY
