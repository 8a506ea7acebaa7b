# Sourced by a whole-program test run as `bash test.sh <Game> <mkdata>`: sets game and mkdata,
# and makes a scratch folder, home, the current folder, removed when the test ends. A program
# the test starts in the background and keeps in `running` is killed if the test ends first.
set -euo pipefail
game=$1
mkdata=$2
home=$(mktemp -d)
running=0
end_test() {
    [ "$running" -ne 0 ] && kill -KILL "$running" 2>/dev/null || true
    rm -rf "$home"
}
trap end_test EXIT
cd "$home"

# A home with the registry file and an empty data folder: a drive without the game's disc.
make_bare_home() {
    mkdir -p "$1/d"
    printf 'CDPath = d:\\\nHDPath = c:\\qvrally\\\n' >"$1/registry.ini"
}
