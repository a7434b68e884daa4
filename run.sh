#!/bin/sh
# Installs what is missing, builds, and starts Nightloom. Arguments go to the program
# (for example ./run.sh -s -w).
set -e
cd "$(dirname "$0")"
./tools/install-deps.sh
./tools/build.sh
exec ./build/src/app/nightloom "$@"
