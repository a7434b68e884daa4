#!/bin/sh
# Draws the main window's icons (logo, background, night-mode ticks, warning sign) into
# resources/icons/. The results are committed; run this again only to change the artwork.
set -e
cd "$(dirname "$0")/.."
build="$(mktemp -d)"
trap 'rm -rf "$build"' EXIT
mkdir -p resources/icons
g++ -std=c++20 -fPIC -O1 tools/window_artwork/draw_window_artwork.cpp -o "$build/draw_window_artwork" \
  $(pkg-config --cflags --libs Qt6Gui Qt6Svg)
QT_QPA_PLATFORM=offscreen "$build/draw_window_artwork" resources/icons
