#!/bin/sh
# Installs what is missing, builds Nightloom and makes its Debian package:
# build/nightloom_<version>_<arch>.deb.
set -e
cd "$(dirname "$0")/.."
./tools/install-deps.sh
./tools/build.sh
cd build
cpack --config CPackConfig.cmake -G DEB
ls -1 "$PWD"/nightloom_*.deb
