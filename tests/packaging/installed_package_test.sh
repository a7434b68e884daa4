#!/bin/sh
# Makes the Debian package, unpacks it into a throwaway root with dpkg -x and runs the programs
# installed there: what a user gets from the package, not what the build folder holds.
#   installed_package_test.sh CPackConfig.cmake GUIDE_URL_PROBE
set -eu
config=$1
guide_probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack --config "$config" -G DEB -B "$work/out" > "$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
package=$(ls "$work"/out/nightloom_*.deb)
dpkg-deb --field "$package" Depends | grep -q 'libqt6core6' || fail "Depends lacks the shared libraries"
lintian --fail-on error "$package" || fail "lintian found errors"
root=$work/root
dpkg -x "$package" "$root"

for file in usr/bin/nightloom usr/bin/nightloom-cli usr/share/applications/nightloom.desktop \
            usr/share/man/man1/nightloom.1.gz usr/share/man/man1/nightloom-cli.1.gz \
            usr/share/doc/nightloom/copyright usr/share/doc/nightloom/changelog.gz \
            usr/share/doc/nightloom/guide/index.html usr/share/doc/nightloom/guide/guide.css \
            usr/share/doc/nightloom/nightloom.cfg.sample; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
icon=$(grep '^Icon=' "$root/usr/share/applications/nightloom.desktop" | cut -d= -f2)
ls "$root"/usr/share/icons/hicolor/*/apps/"$icon".png > /dev/null || fail "no $icon icon in the hicolor theme"
desktop-file-validate "$root/usr/share/applications/nightloom.desktop" || fail "desktop entry"

# Help opens the installed guide, in the window's language where it has the page:
# language, link, the page expected.
guide=$root/usr/share/doc/nightloom/guide
while read -r language link expected; do
  page=$("$guide_probe" "$root/usr/bin" "$language" "$link") || fail "Help finds no guide page $link ($language)"
  [ "$page" = "$guide/$expected" ] || fail "Help opens $page for $link ($language), not $guide/$expected"
  [ -f "$page" ] || fail "Help opens $page, which is not there"
done <<EOF
en index.html index.html
fr index.html index.fr.html
ru first-night.html first-night.ru.html
en about.html#licence about.html
EOF

# The programs run from the root on the system's libraries alone, with a home of their own.
export HOME="$work/home" QT_QPA_PLATFORM=offscreen
mkdir "$HOME"
"$root/usr/bin/nightloom" -h > "$work/help.txt" || fail "nightloom -h"
grep -q -- '--start_session' "$work/help.txt" || fail "nightloom -h does not list --start_session"
cli=$root/usr/bin/nightloom-cli
"$cli" simulate "$work/frames" --count 1 --size 64x48 --stars 5 --format png --seed 1 > /dev/null 2>&1 || fail "simulate"
"$cli" inspect "$work/frames/frame_0001.png" > "$work/inspect.json" || fail "inspect"
grep -q '"ok": true' "$work/inspect.json" && grep -q '"shape": \[48, 64, 3\]' "$work/inspect.json" ||
  fail "inspect said: $(cat "$work/inspect.json")"
# The manual pages are the programs' own help, as man shows them.
zcat "$root/usr/share/man/man1/nightloom-cli.1.gz" | grep -q 'inspect' || fail "nightloom-cli.1 lacks the inspect command"
# One version: the programs', the manual pages' and the package's (in Debian's spelling).
version=$("$root/usr/bin/nightloom" --version | cut -d' ' -f2)
[ "$("$cli" --version | cut -d' ' -f2)" = "$version" ] || fail "the programs give different versions"
for page in nightloom nightloom-cli; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -qF "$page $version" || fail "$page.1 is not of version $version"
done
debian_version=$(echo "$version" | sed 's/-dev-/~dev./; s/-bld/.bld/')
[ "$(dpkg-deb --field "$package" Version)" = "$debian_version" ] || fail "the package is not of version $debian_version"
echo "installed package works: $(basename "$package")"
