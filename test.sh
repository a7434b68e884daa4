#!/bin/sh
# Installs what is missing (the test tools included), builds with the tests, and runs every
# test (unit, gui, e2e, browser) with CTest.
set -e
cd "$(dirname "$0")"
./tools/install-deps.sh test
./tools/build.sh -DNIGHTLOOM_BUILD_TESTS=ON -DNIGHTLOOM_BUILD_BENCH=ON
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 300 "$@"
