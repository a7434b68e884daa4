#!/bin/sh
# Configures (once) and builds Nightloom into build/ with ccache; incremental when warm.
set -e
cd "$(dirname "$0")/.."
# Cache hits across clones and folders: paths below the checkout are hashed relatively.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=5G
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
