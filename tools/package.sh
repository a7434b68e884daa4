#!/bin/sh
# Builds Nightloom and its Debian package: build/nightloom_<version>_<arch>.deb.
set -e
cd "$(dirname "$0")/.."
./tools/build.sh
cd build
cpack --config CPackConfig.cmake -G DEB
ls -1 "$PWD"/nightloom_*.deb
