#!/bin/sh
# Makes the user guide's screenshots from the demo, so that they show the program as it is:
#   window-day.png, window-night.png   the main window of `nightloom --demo` under Xvfb
#   viewer-phone.png                   the same demo's web viewer in a phone-sized headless Chromium
# into docs/guide/images/, as small palette PNGs. Run it after tools/build.sh, again whenever the
# window or the viewer changes; it takes about three minutes. The demo's web server runs in a
# network namespace of its own, reachable from nothing (as root, or with user namespaces).
set -eu
cd "$(dirname "$0")/.."
source_root=$PWD
app=$source_root/build/src/app/nightloom
[ -x "$app" ] || { echo "No $app: build first (tools/build.sh)" >&2; exit 1; }
for tool in xvfb-run xwd xwdtopnm pnmtopng pngquant node unshare; do
  command -v "$tool" > /dev/null || { echo "$tool is missing: run tools/install-deps.sh" >&2; exit 1; }
done
images=$source_root/docs/guide/images
mkdir -p "$images"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The window's size at first start, which fits the screen exactly (no window manager here).
width=1400
height=900
# Seconds of demo before the picture: a frame arrives every 2 s.
settle=${SETTLE_SECONDS:-50}
port=8000

# A home of its own for each run: English, day or night, the window filling the screen.
make_home() { # HOME NIGHT_MODE
  mkdir -p "$1"
  printf '[main]\nlang = en\nnight_mode = %s\nwindow_geometry = 0,0,%s,%s\nwww_server_port = %s\n' \
    "$2" "$width" "$height" "$port" > "$1/.nightloom.cfg"
}

# Palette PNG, about a fifth of the full-colour size, without visible loss on these pictures.
reduce() { # IN OUT
  pngquant --force --strip --speed 1 --quality 50-95 --output "$2" 256 "$1" || cp "$1" "$2"
}

window_screenshot() { # NAME NIGHT_MODE
  home=$work/$1
  make_home "$home" "$2"
  HOME=$home LANG=C.UTF-8 LC_ALL=C.UTF-8 xvfb-run -a -s "-screen 0 ${width}x${height}x24" sh -c '
    "$1" --demo > "$4/$5.log" 2>&1 & app=$!
    sleep "$2"
    xwd -root -silent > "$3"
    kill -TERM "$app"
    wait "$app" || true' sh "$app" "$settle" "$work/$1.xwd" "$work" "$1"
  xwdtopnm "$work/$1.xwd" 2> /dev/null | pnmtopng > "$work/$1.png"
  reduce "$work/$1.png" "$images/$1.png"
  echo "$images/$1.png"
}

viewer_screenshot() {
  home=$work/viewer
  make_home "$home" 0
  # Only the loopback interface exists in the namespace: the program warns that phones cannot
  # reach it, which the page itself does not show.
  HOME=$home LANG=C.UTF-8 LC_ALL=C.UTF-8 unshare -n sh -c 'ip link set lo up && exec "$@"' private_network \
    xvfb-run -a -s "-screen 0 ${width}x${height}x24" sh -c '
    "$1" --demo --start_server > "$4/viewer.log" 2>&1 & app=$!
    status=0
    node "$2" "http://127.0.0.1:$5/" 15 "$3" || status=$?
    kill -TERM "$app"
    wait "$app" || true
    exit $status' sh "$app" "$source_root/tools/guide_screenshots/viewer_on_phone.mjs" "$work/viewer-phone.png" \
    "$work" "$port"
  reduce "$work/viewer-phone.png" "$images/viewer-phone.png"
  echo "$images/viewer-phone.png"
}

window_screenshot window-day 0
window_screenshot window-night 1
viewer_screenshot
