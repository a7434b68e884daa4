#!/bin/sh
# Small valid frames of every format the readers take, for tools/fuzz_readers.py to mutate:
# grey and mosaic FITS, PNG, TIFF and JPEG from the simulator, the mosaic in each FITS tile
# compression (lossless, and quantised floating point for Rice and HCOMPRESS) through fpack,
# a camera RAW (DNG), and the shapes the simulator does not write (tools/make_fuzz_shapes.py).
#
# usage: tools/make-fuzz-sources.sh OUTDIR [SEED]   (NIGHTLOOM_CLI: the program to simulate with)
set -e
out=$1
seed=${2:-1}
cli=${NIGHTLOOM_CLI:-$(dirname "$0")/../build/src/cli/nightloom-cli}
for format in fits fits-rggb png tiff jpg; do
  "$cli" simulate "$out/$format" --count 1 --size 96x64 --stars 20 --seed "$seed" --format "$format" >/dev/null 2>&1
done
mosaic=$(ls "$out"/fits-rggb/*.fits)
for options in -r -g1 -g2 -h -p "-r -i2f -q 4" "-h -s 4"; do
  fpack $options -O "$out/compressed_$(echo "$options" | tr -d ' -').fits" "$mosaic"
done
mkdir -p "$out/dng"
python3 "$(dirname "$0")/make_fuzz_dng.py" "$out/dng/frame.dng" "$seed"
python3 "$(dirname "$0")/make_fuzz_shapes.py" "$out/shapes" "$seed"
