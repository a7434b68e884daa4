#!/bin/bash
# Time and peak memory of making a master dark from simulated frames of a full-size sensor:
#
#   master.sh WORK [FRAMES [WxH]]     (defaults: 50 frames of 4144x2822)
#
# Simulates the darks into WORK once (kept for the next run), reads them once so that the page
# cache holds them, then makes the master and prints the wall time per frame and the peak
# resident memory. Run it pinned (taskset -c ...): the clipped mean uses the cores it is given.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${NIGHTLOOM_BUILD:-$here/../../build}
cli=$build/src/cli/nightloom-cli
work=$1
frames=${2:-50}
size=${3:-4144x2822}
[ -n "$work" ] || { echo "usage: master.sh WORK [FRAMES [WxH]]" >&2; exit 2; }
export HOME=$work/home
mkdir -p "$HOME"
darks=$work/darks_${frames}_$size
if [ ! -d "$darks" ]; then
    "$cli" simulate "$darks" --dark --count "$frames" --size "$size" --exposure 30 --seed 3 > /dev/null 2>&1
fi
cat "$darks"/*.fits > /dev/null
/usr/bin/time -f "%e %M" -o "$work/time.txt" "$cli" master dark "$work/master.fits" "$darks"/*.fits > "$work/summary.json"
read -r seconds kilobytes < "$work/time.txt"
echo "frames $frames of $size: $seconds s, $(echo "$seconds / $frames" | bc -l | cut -c1-5) s a frame, peak $((kilobytes / 1024)) MB"
cat "$work/summary.json"
