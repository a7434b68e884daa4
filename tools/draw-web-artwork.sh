#!/bin/sh
# Draws the standby picture and the favicon of the web viewer into resources/web/.
# The results are committed; run this again only to change the artwork.
set -e
cd "$(dirname "$0")/.."
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
g++ -std=c++20 -fPIC -O1 tools/web_artwork/draw_web_artwork.cpp -o "$build/draw_web_artwork" \
  $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$build/draw_web_artwork" resources/web/waiting.jpg resources/web/favicon.ico
