#!/bin/sh
# Configures (once, or again when given CMake options such as -DNIGHTLOOM_BUILD_TESTS=ON) and
# builds Nightloom into build/ with ccache; incremental when warm.
set -e
cd "$(dirname "$0")/.."
# Cache hits across clones and folders: paths below the checkout are hashed relatively.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true CCACHE_MAXSIZE=5G
if [ ! -f build/build.ninja ] || [ $# -gt 0 ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
fi
cmake --build build -j"$(nproc)"
