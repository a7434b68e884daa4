#!/bin/bash
# The profiles' stacks of one-shot colour frames measured against the noise-free truth: star
# R/G and B/G summed and each star's own (percentiles of the worse of the two errors), green
# flux, FWHM, sky noise per pixel and 2x2 binned, the deepest dip beside the bright stars and the
# negative pixels (of the stack and of frame 0 alone), the star pixels' noise gain and the share
# of pixels rejected, for the visual profile, the photo profile clipped and in plain mean, and
# optionally the same three of another build (to compare before and after a change).
#
#   osc_profiles.sh WORK [OTHER_NIGHTLOOM_CLI]
#
# Simulates into WORK three RGGB sets with bright stars among many faint ones (12 frames of
# 1900x1500 with stars of FWHM 1.6 px; 12 at 2 px whose seeing changes by up to 20 % from frame
# to frame under a dark sky, where the stars' own shot noise shows; 8 of 4144x2822 at 2.2 px),
# each with its noise-free frames and colour truth, and prints the figures of stack_quality
# stars for every stack. Run it pinned (taskset -c ...) for timings.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${NIGHTLOOM_BUILD:-$here/../../build}
cli=$build/src/cli/nightloom-cli
quality=$build/bench/stack_quality/stack_quality
work=$1
other=$2
[ -n "$work" ] || { echo "usage: osc_profiles.sh WORK [OTHER_NIGHTLOOM_CLI]" >&2; exit 2; }
export HOME=$work/home
mkdir -p "$HOME"
# The debug log carries the clipping's counts, for builds whose summary has no "rejected".
printf '[main]\nlog_level=DEBUG\n' > "$HOME/.nightloom.cfg"

simulate() {  # set size count fwhm seed [simulate options...]
  local dir=$work/$1 size=$2 count=$3 fwhm=$4 seed=$5
  shift 5
  [ -d "$dir/truth" ] && return
  local sky=(--size "$size" --fwhm "$fwhm" --stars 600 --seed "$seed" "$@")
  "$cli" simulate "$dir/frames" "${sky[@]}" --count "$count" --format fits-rggb >/dev/null 2>&1
  "$cli" simulate "$dir/clean" "${sky[@]}" --count "$count" --format fits-rggb --noise-free >/dev/null 2>&1
  "$cli" simulate "$dir/truth" "${sky[@]}" --count 1 --format tiff --noise-free >/dev/null 2>&1
}

# label program options...: the stack, frame 0 alone, and both again of the noise-free frames
stacks() {
  local label=$1 program=$2
  shift 2
  local frames clean
  frames=$(ls "$dir"/frames/*)
  clean=$(ls "$dir"/clean/*)
  "$program" stack "$@" "$dir/$label.fits" $frames >"$dir/$label.json" 2>"$dir/$label.log"
  "$program" stack "$@" "$dir/${label}_single.fits" $(echo "$frames" | head -n 1) >/dev/null 2>&1
  "$program" stack "$@" "$dir/${label}_clean.fits" $clean >/dev/null 2>&1
  "$program" stack "$@" "$dir/${label}_single_clean.fits" $(echo "$clean" | head -n 1) >/dev/null 2>&1
}

rejected() {  # label pixels
  if grep -q '"rejected"' "$dir/$1.json"; then
    jq -r '[.frames[] | select(.rejected != null) | .rejected * 100] | "rejected per frame: mean \(add / length) %, max \(max) %"' "$dir/$1.json"
  elif grep -q 'Sigma clipping removed' "$dir/$1.log"; then
    grep -o 'Sigma clipping removed [0-9]*' "$dir/$1.log" |
      awk -v n="$2" '{s += $4; if ($4 > m) m = $4; c++} END {printf "rejected per frame: mean %.4f %%, max %.4f %%\n", 100 * s / c / n, 100 * m / n}'
  fi
}

simulate tiny-1.6 1900x1500 12 1.6 101
simulate seeing-2.0 1900x1500 12 2.0 107 --seeing-jitter 0.2 --sky-level 150
simulate large-2.2 4144x2822 8 2.2 102
for name in tiny-1.6 seeing-2.0 large-2.2; do
  dir=$work/$name
  pixels=$(( $(echo "$name" | grep -q large && echo 4144*2822 || echo 1900*1500) ))
  stacks visual "$cli" --profile visual
  stacks photo "$cli" --profile photo
  stacks photo_mean "$cli" --profile photo --mode mean
  labels="visual photo photo_mean"
  if [ -n "$other" ]; then
    stacks other_visual "$other" --profile visual
    stacks other_photo "$other" --profile photo
    stacks other_photo_mean "$other" --profile photo --mode mean
    labels="$labels other_visual other_photo other_photo_mean"
  fi
  for label in $labels; do
    echo "== $name $label"
    # Clipping judges noise-free frames on no noise at all: their plain mean is the reference.
    references=("$dir/${label}_clean.fits" "$dir/${label}_single_clean.fits")
    [ "$label" = photo ] && references[0]=$dir/photo_mean_clean.fits
    [ "$label" = other_photo ] && references[0]=$dir/other_photo_mean_clean.fits
    "$quality" stars "$dir/truth/"* "$dir/$label.fits" "$dir/${label}_single.fits" "${references[@]}"
    rejected "$label" "$pixels"
  done
done
