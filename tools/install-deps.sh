#!/bin/sh
# Installs what Nightloom needs on Debian 12, quickly when everything is already there.
# Run as root (or through sudo).
#   tools/install-deps.sh run     what building and running the program needs
#   tools/install-deps.sh test    that, and the test tools (GoogleTest, Chromium, Xvfb, lintian...)
#   tools/install-deps.sh         the same as test
# With --dry-run first, it only says what it would install.
set -e
cd "$(dirname "$0")/.."

dry_run=""
if [ "$1" = "--dry-run" ]; then dry_run=1; shift; fi
purpose=${1:-test}
case "$purpose" in
  run|test) ;;
  *) echo "usage: $0 [--dry-run] [run|test]" >&2; exit 2 ;;
esac

# Building and running: compiler and build tools, the libraries, the translation tools,
# help2man, which writes the manual pages from the programs' --help, and the plate solver's
# library with the all-sky index files for fields of half a degree and wider.
packages="cmake ninja-build g++ ccache pkg-config git
  qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n libgl-dev
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev libraw-dev libcfitsio-dev libexiv2-dev libtiff-dev libjpeg62-turbo-dev libpng-dev zlib1g-dev libxxhash-dev libsep-dev libnanoflann-dev libeigen3-dev
  libboost-dev libqrencode-dev libspdlog-dev libfmt-dev help2man
  libastrometry-dev astrometry-data-tycho2-07-littleendian astrometry-data-tycho2-08-littleendian
  astrometry-data-tycho2-09-littleendian astrometry-data-tycho2-10-19-littleendian"
# Tests and benchmarks: the test and benchmark libraries, the whole of OpenCV (the QR code
# dialog's test decodes with a contrib module), the browser and display server of the viewer and
# window tests, network namespaces, the desktop entry and package checks, fpack for the
# compressed-FITS fuzzing, what draws the user guide's screenshots, and astrometry.net's
# solve-field, which the plate-solving benchmark compares against.
test_packages="libgtest-dev libgmock-dev libbenchmark-dev libopencv-dev astrometry.net
  chromium xvfb xauth iproute2 util-linux desktop-file-utils dpkg-dev lintian libcfitsio-bin
  x11-apps netpbm pngquant"
[ "$purpose" = test ] && packages="$packages $test_packages"

# The viewer script comes through npm. A machine that has Node.js and npm of its own keeps
# them (Debian's nodejs and npm packages would replace them); Debian's npm, which brings its
# nodejs, is installed only where there is no npm at all.
if ! command -v npm >/dev/null 2>&1; then
  if command -v node >/dev/null 2>&1 && ! dpkg-query -W -f='${Version}' nodejs 2>/dev/null | grep -q dfsg; then
    echo "npm is missing, but this machine's Node.js $(node --version) is not Debian's, whose npm would" \
         "replace it: install the npm that comes with that Node.js" >&2
    exit 1
  fi
  packages="$packages npm"
fi

missing=""
for package in $packages; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="$missing $package"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  if [ -n "$dry_run" ]; then
    apt-get install -s --no-install-recommends $missing | grep '^Inst' || true
  else
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends $missing
  fi
fi

# Front-end packages, pinned by package-lock.json: the viewer script for the program, and the
# browser driver for the tests.
[ -f package.json ] || exit 0
if [ "$purpose" = test ]; then
  npm_options="" wanted=node_modules/playwright-core
else
  npm_options="--omit=dev" wanted=node_modules/openseadragon
fi
if [ ! -d "$wanted" ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  if [ -n "$dry_run" ]; then
    echo "Would run: npm ci $npm_options"
  else
    npm ci $npm_options --no-audit --no-fund --loglevel=error
  fi
fi
