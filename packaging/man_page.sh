#!/bin/sh
# Writes a program's manual page, gzipped, from its own --help text with help2man, so that the
# page and the help never disagree. For a program with commands (nightloom-cli) every command's
# --help text becomes a subsection of COMMANDS.
#   man_page.sh PROGRAM NAME_LINE VERSION INCLUDE_FILE OUTPUT.1.gz
set -e
program=$1 name_line=$2 version=$3 include=$4 output=$5
here=$(dirname "$0")
sections=$(mktemp)
page=$(mktemp)
trap 'rm -f "$sections" "$page"' EXIT

cat "$include" > "$sections"
commands=$("$program" --help | sed -n '/^Commands:$/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
if [ -n "$commands" ]; then
  printf '[=COMMANDS]\n' >> "$sections"
  for command in $commands; do
    "$program" "$command" --help | awk -f "$here/command_section.awk"
  done >> "$sections"
fi

help2man --no-info --section=1 --name="$name_line" --version-string="$version" \
  --include="$sections" --output="$page" "$program"
gzip -9n < "$page" > "$output"
