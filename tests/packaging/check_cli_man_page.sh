#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual page of dotlink-cli must keep up with the program: every command,
# option and exit status that `dotlink-cli --help` names appears in it.
# Usage: check_cli_man_page.sh DOTLINK-CLI MAN-PAGE
set -euo pipefail
cli=$1
page=$2
help=$("$cli" --help)
# The page as text: troff's escaped hyphen and backslash read as typed.
text=$(sed -e 's/\\-/-/g' -e 's/\\e/\\/g' "$page")
failures=0

# Commands: the word after the program name and its optional options
# ([--simulate DIR] [--verbose]) in each usage line.
commands=$(printf '%s\n' "$help" | sed -nE 's/^ +dotlink-cli +(\[[^]]*\] +)*//p' |
  awk '$1 !~ /^-/ { print $1 }' | sort -u)
# Options: every --word or -x the help names.
options=$(printf '%s\n' "$help" | { grep -oE '(^|[ [|])--?[a-zA-Z][a-zA-Z-]*' || true; } |
  sed -E 's/^[ [|]//' | sort -u)
# Exit statuses: the numbers listed after "Exit status:".
statuses=$(printf '%s\n' "$help" | sed -n '/^Exit status:/,$p' |
  { grep -oE '(^|[:;] *)[0-9]+ ' || true; } | { grep -oE '[0-9]+' || true; } | sort -u)
[ -n "$commands" ] && [ -n "$options" ] && [ -n "$statuses" ] ||
  { echo "FAIL: cannot read commands, options or exit statuses from --help" >&2; exit 1; }

for command in $commands; do
  grep -qE "^\.BI? $command( |\$)" <<<"$text" ||
    { echo "FAIL: the page has no entry for the command $command" >&2; failures=$((failures + 1)); }
done
for option in $options; do
  # Set as an option (a macro line such as .B or .BI), not just in an example.
  grep -qE -- "^\.[A-Z]+ (.*[ \"])?$option([ ,\"]|\$)" <<<"$text" ||
    { echo "FAIL: the page does not mention the option $option" >&2; failures=$((failures + 1)); }
done
exit_section=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' <<<"$text")
for status in $statuses; do
  grep -qxE "\.B $status" <<<"$exit_section" ||
    { echo "FAIL: the page's EXIT STATUS lacks $status" >&2; failures=$((failures + 1)); }
done
[ "$failures" = 0 ] || exit 1
echo "ok: commands $(echo $commands), options $(echo $options), exit statuses $(echo $statuses)"
