# Sourced by a whole-program test that has set `mkdata`. `demo_home FOLDER [full]` puts the demo
# home into FOLDER: the stages short (the test tracks), or with `full` at their own lengths. The
# test run writes each home once (QV_E2E_HOME, QV_E2E_FULL_HOME) and every test takes a copy
# whose disc folder links the shared files, which the game only reads, while the shared home is
# whole (tests/support/shared_home.sh); a script run on its own writes the home with mkdata.
demo_home() {
    local folder=$1 kind=${2:-short} shared mark entry copied=1
    if [ "$kind" = full ]; then shared=${QV_E2E_FULL_HOME:-}; else shared=${QV_E2E_HOME:-}; fi
    mark=$([ -n "$shared" ] && cat "$shared.written" 2>/dev/null || true)
    if [ -n "$mark" ]; then
        mkdir -p "$folder"
        for entry in "$shared"/*; do
            if [ "$entry" = "$shared/d" ]; then
                cp -rs "$entry" "$folder/d" 2>/dev/null || copied=0
            else
                cp -r "$entry" "$folder/" 2>/dev/null || copied=0
            fi
        done
        [ "$copied" = 1 ] && [ "$(cat "$shared.written" 2>/dev/null)" = "$mark" ] && return
        # What was linked goes, so that mkdata does not write through the links.
        rm -rf "$folder/d"
    fi
    if [ "$kind" = full ]; then
        "$mkdata" "$folder" >/dev/null
    else
        "$mkdata" --short-stages "$folder" >/dev/null
    fi
}

# `past_first_run FOLDER`: the home of a player past the first run, whose settings file keeps its
# detail options; on the first run the registry's hardware class chooses them.
past_first_run() {
    sed -i 's/^Initialised = .*/Initialised = 1/' "$1/registry.ini"
    grep -q '^Initialised = 1$' "$1/registry.ini" || { echo "the registry has no first-run value to change"; exit 1; }
}
