#!/bin/sh
# Installs what building, running and testing Nightloom (and drawing its guide's screenshots)
# needs on Debian 12, quickly when everything is already there. Run as root (or through sudo).
set -e
cd "$(dirname "$0")/.."

packages="cmake ninja-build g++ ccache pkg-config git
  qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n libgl-dev
  libopencv-dev libraw-dev libcfitsio-dev libexiv2-dev libtiff-dev libjpeg62-turbo-dev zlib1g-dev libxxhash-dev libsep-dev libnanoflann-dev libeigen3-dev
  libboost-dev libqrencode-dev libspdlog-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  chromium xvfb xauth iproute2 util-linux desktop-file-utils
  help2man dpkg-dev lintian libcfitsio-bin
  x11-apps netpbm pngquant"

missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
if [ -n "$missing" ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends $missing
fi

# Front-end packages (viewer script, browser driver), pinned by package-lock.json.
if [ -f package.json ]; then
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --no-audit --no-fund --loglevel=error
  fi
fi
