#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists the source files that lack an SPDX licence line near their top
# ("SPDX-License-Identifier: ..." in the first three lines, so a shebang or an
# XML declaration may come first). Exit status 1 when any file lacks it.
#
# Source files: the tracked C, C++, Python and shell files, the CMake files,
# scripts without an extension that start with #!, and the packaging inputs
# that are written by hand (desktop entry, udev rule, manual pages, metainfo,
# sanitizer suppressions). Data (the sample display, fuzzing seeds, images),
# prose (Markdown, LICENSE) and Debian's own formats (changelog, copyright,
# lintian overrides) carry no such line.
set -euo pipefail
cd "$(dirname "$0")/.."

is_source() {
  case "${1##*/}" in
    *.c | *.cc | *.cpp | *.h | *.hpp | *.py | *.sh | *.cmake | CMakeLists.txt) return 0 ;;
    *.desktop | *.rules | *.1 | *.xml | *.xml.in | *.supp) return 0 ;;
    *.*) return 1 ;;
  esac
  head -c 2 "$1" | grep -q '^#!'
}

missing=0
while IFS= read -r -d '' file; do
  [ -f "$file" ] || continue
  is_source "$file" || continue
  if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: '; then
    echo "$file"
    missing=$((missing + 1))
  fi
done < <(git ls-files -z)
[ "$missing" = 0 ]
