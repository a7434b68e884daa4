#!/bin/sh
# Installs what building and running needs, builds, and starts Nightloom. Arguments go to the
# program (for example ./run.sh -s -w). The test tools come with ./test.sh.
set -e
cd "$(dirname "$0")"
./tools/install-deps.sh run
./tools/build.sh
exec ./build/src/app/nightloom "$@"
