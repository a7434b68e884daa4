#!/bin/sh
# The whole chain's benchmark: a real session in both profiles on realistic simulated frames
# (a photographed nebula under a dense star field), on the plain star field and, when present,
# on the shared real frames. One JSON line per run, each after the command that made it.
#   bench/whole_chain.sh [BUILD_DIR]     (default: build)
set -e
cd "$(dirname "$0")/.."
cli="${1:-build}/src/cli/nightloom-cli"
picture=/usr/share/stellarium/nebulae/default/n7000.png
if [ ! -f "$picture" ]; then
    # The sky picture comes from Stellarium's data package (its pictures may be used freely with credit).
    if [ "$(id -u)" = 0 ]; then apt-get install -y --no-install-recommends stellarium-data >/dev/null
    else echo "Install stellarium-data (sudo apt-get install stellarium-data) for the default sky." >&2; exit 1; fi
fi
run() {
    echo "\$ nightloom-cli $*"
    "$cli" "$@" 2>/dev/null
}
for profile in visual photo; do
    run bench --profile "$profile"
    run bench --profile "$profile" --sky stars
done
# Memory stays flat whatever the format, however long a save takes.
for format in png tiff; do run bench --profile visual --save-format "$format"; done
# The shared test data sits beside the checkout (or beside the folder of worktrees).
for real_frames in ../shared/testdata/m44 ../../shared/testdata/m44; do
    if [ -d "$real_frames" ]; then run bench "$real_frames" --profile visual; break; fi
done
