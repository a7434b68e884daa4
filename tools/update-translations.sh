#!/bin/sh
# Refreshes the French and Russian catalogues from the program's sources (texts marked with
# QT_TRANSLATE_NOOP / translate / tr); translators then fill in the new entries.
set -e
cd "$(dirname "$0")/.."
/usr/lib/qt6/bin/lupdate -no-obsolete -locations none src -ts resources/i18n/nightloom_fr.ts resources/i18n/nightloom_ru.ts
