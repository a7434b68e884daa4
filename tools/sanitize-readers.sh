#!/bin/sh
# The disk image readers under AddressSanitizer and UndefinedBehaviorSanitizer: their unit tests,
# then a short fuzzing run of fixed seed (tools/fuzz_readers.py, byte and structural mutations
# in equal shares) over small frames of every format and FITS tile compression. Built apart in
# build-sanitize/, only the targets it needs.
#
# usage: tools/sanitize-readers.sh [FILES [SEED]]   (default 1500 mutated files, seed 1)
set -e
cd "$(dirname "$0")/.."
files=${1:-1500}
seed=${2:-1}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=5G
[ -f build-sanitize/build.ninja ] ||
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIGHTLOOM_SANITIZE=ON \
    -DNIGHTLOOM_BUILD_BENCH=OFF
cmake --build build-sanitize -j"$(nproc)" --target test_readers nightloom-cli

# Any finding aborts, so that the fuzzing run sees it as a crash; leaks are not what this hunts.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:hard_rss_limit_mb=4096
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:abort_on_error=1
export QT_QPA_PLATFORM=offscreen
build-sanitize/tests/readers/test_readers

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export NIGHTLOOM_CLI=build-sanitize/src/cli/nightloom-cli
tools/make-fuzz-sources.sh "$work/sources" "$seed"
python3 tools/fuzz_readers.py "$work/sources" "$work/mutants" "$files" "$seed" 0.25 both
