#!/usr/bin/env bash
# A machine whose FFmpeg libraries can't be loaded (here one of them is not a library at all): the
# rally school's cabin zoom and first task movies are left out, said once on the terminal, and
# the school goes on to the lesson without them; the program ends normally. The data writer
# fails there, saying why.
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib/scratch.bash"
source "$here/lib/demo_home.bash"
source "$here/stage_run.bash"

demo_home "$home/demo"
format=libavformat.so.$(pkg-config --modversion libavformat | cut -d. -f1)
mkdir libraries
echo 'not a library' >"libraries/$format"
# Virtual keys: 39 right, 13 Return.
t=2600
{
    key 39 400; key 39 400; key 39 400; key 13 1600   # the main menu's rally-school item
    key 13 400                                        # the easy level
    key 13 400                                        # its first task
    echo "12000 quit"
} >script.txt
status=0
LD_LIBRARY_PATH=$home/libraries QV_HOME=$home/demo QV_HEADLESS=1 QV_LOG=1 QV_SCRIPT=$home/script.txt \
    timeout 120 "$game" >stdout.txt 2>stderr.txt || status=$?
log=$home/demo/c/error.txt
[ "$status" -eq 0 ] || { echo "Game exited with $status"; tail -n 20 stderr.txt; exit 1; }

told=$(grep -c "^no movies: .*$format" stderr.txt || true)
[ "$told" -eq 1 ] || { echo "the missing libraries were said $told times"; cat stderr.txt; exit 1; }
grep -aq "Cannot open Movie - '.*\\.avi'" "$log" || fail "no movie was left out"
grep -aq 'RS               level:0, task 0' "$log" || fail "the first easy lesson did not start"
grep -aq 'Program finished normally' "$log" || fail "the program did not finish normally"

# The data writer, which writes the school's movies with the same libraries, fails and says which
# movie and why; without the registry file, written last, the half-written home is not taken for one.
if LD_LIBRARY_PATH=$home/libraries "$mkdata" --short-stages "$home/unwritten" >out.txt 2>err.txt; then
    echo "mkdata wrote a home without its movies"; exit 1
fi
grep -q "^mkdata: can't write the movie .*zoom\.avi: .*$format" err.txt || { echo "mkdata did not say why"; cat err.txt; exit 1; }
[ ! -e "$home/unwritten/registry.ini" ] || { echo "mkdata finished the home it failed to write"; exit 1; }
