# Sourced by a whole-program test run as `bash test.sh <Game> <mkdata>`: sets game and mkdata,
# and makes a scratch folder, home, the current folder, removed when the test ends.
set -euo pipefail
game=$1
mkdata=$2
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
cd "$home"

# A home with the registry file and an empty data folder: a drive without the game's disc.
make_bare_home() {
    mkdir -p "$1/d"
    printf 'CDPath = d:\\\nHDPath = c:\\qvrally\\\n' >"$1/registry.ini"
}
