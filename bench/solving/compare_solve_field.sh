#!/bin/sh
# Solve times of our plate solver and of astrometry.net's solve-field on the same star lists
# (the catalogue fields of bench_plate_solve), with the session's hints and blind, on the given
# cores. Usage: bench/solving/compare_solve_field.sh BUILD_DIR [CORES]   (CORES default 0-1)
set -e
build=${1:?usage: $0 BUILD_DIR [CORES]}
cores=${2:-0-1}
lists=$(mktemp -d)
trap 'rm -rf "$lists"' EXIT

NIGHTLOOM_XYLIST_DIR=$lists taskset -c "$cores" "$build/bench/solving/bench_plate_solve" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true 2>/dev/null | grep -E '^solve.*_median'

# The same fields and hints as the benchmark: scale within 10 %, centre hint off by (0.4, -0.3) degrees.
while read -r name width ra dec; do
  scale=$(echo "$width * 3600 / 1600" | bc -l)
  for mode in hints blind; do
    set -- --no-plots --overwrite --no-remove-lines --no-verify-uniformize --width 1600 --height 1100 \
      --dir "$lists/out" --cpulimit 60
    if [ "$mode" = hints ]; then
      set -- "$@" --scale-units arcsecperpix --scale-low "$(echo "$scale * 0.9" | bc -l)" \
        --scale-high "$(echo "$scale * 1.1" | bc -l)" --ra "$(echo "$ra + 0.4" | bc -l)" \
        --dec "$(echo "$dec - 0.3" | bc -l)" --radius 3
    fi
    start=$(date +%s.%N)
    taskset -c "$cores" solve-field "$@" "$lists/$name.xyls" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    solved=no
    [ -f "$lists/out/$name.solved" ] && solved=yes
    printf 'solve-field/%s/%s  %.0f ms  solved: %s\n' "$mode" "$name" "$(echo "($end - $start) * 1000" | bc -l)" "$solved"
    rm -rf "$lists/out"
  done
done <<FIELDS
m42_0.8 0.8 83.82 -5.39
m31_1.5 1.5 10.68 41.27
ngc7000_3 3 314.7 44.3
pole_5 5 150.0 85.0
FIELDS
