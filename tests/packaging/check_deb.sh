#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a build folder into a temporary folder and
# inspects it with dpkg-deb (it is never installed): the files a user needs are
# there and nothing else, the control fields and dependencies are right, and
# the udev rule, desktop entry, AppStream metadata, manual pages, changelog and
# sample display are what the source tree holds; the programs are stripped.
# Usage: check_deb.sh BUILD-DIR SOURCE-DIR WITH-WINDOW(0|1)
set -euo pipefail
build=$1
source=$2
with_window=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

deb=$(bash "$(dirname "$0")/build_deb.sh" "$build" "$work/out" "$with_window")

# The application id is the metainfo file's name, and the desktop entry must
# carry the same name (checked with the file list below).
app_id=$(dpkg-deb -c "$deb" | sed -nE 's|.* \./usr/share/metainfo/(.*)\.metainfo\.xml$|\1|p')
if [ "$with_window" = 1 ] && [ -z "$app_id" ]; then
  fail "the package has no metainfo file"
fi

# --- Files: exactly the expected regular files, binaries executable.
expected=(
  ./usr/bin/dotlink-cli
  ./usr/share/man/man1/dotlink-cli.1.gz
  ./usr/share/man/de/man1/dotlink-cli.1.gz
  ./usr/lib/udev/rules.d/70-dotlink-bridge.rules
  ./usr/share/doc/dotlink/copyright
  ./usr/share/doc/dotlink/changelog.gz
  ./usr/share/lintian/overrides/dotlink
)
if [ "$with_window" = 1 ]; then
  expected+=(
    ./usr/bin/dotlink
    ./usr/share/man/man1/dotlink.1.gz
    ./usr/share/applications/$app_id.desktop
    ./usr/share/metainfo/$app_id.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/dotlink.svg
  )
fi
# The catalogues, one per language the sources name.
while IFS= read -r language; do
  [ -n "$language" ] && expected+=("./usr/share/locale/$language/LC_MESSAGES/dotlink.mo")
done <"$source/po/LINGUAS"
while IFS= read -r -d '' file; do
  expected+=("./usr/share/dotlink/sample-display/${file#"$source"/res/sample-display/}")
done < <(find "$source/res/sample-display" -type f -print0)

# dpkg-deb -c prints tar's long listing: mode, owner, size, date, time, path.
# Names may hold spaces ("U Disk"), so only the first five fields are cut.
dpkg-deb -c "$deb" >"$work/listing"
grep -E '^-' "$work/listing" | sed -E 's/^([^ ]+ +){5}//' | sort >"$work/files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
if ! diff -u "$work/expected" "$work/files" >"$work/files.diff"; then
  fail "the package's files differ from the expected ones (- missing, + unexpected):"
  cat "$work/files.diff" >&2
fi
for program in ./usr/bin/dotlink-cli ./usr/bin/dotlink; do
  [ "$program" = ./usr/bin/dotlink ] && [ "$with_window" != 1 ] && continue
  grep -qE "^-rwxr-xr-x +root/root .* ${program}\$" "$work/listing" ||
    fail "$program is not an executable owned by root"
done

# --- The installed files' content.
mkdir "$work/root"
dpkg-deb -x "$deb" "$work/root"
rule=$work/root/usr/lib/udev/rules.d/70-dotlink-bridge.rules
if [ -f "$rule" ]; then
  # Comments aside, the rule is these lines (the hidraw node, the USB device
  # node) and matches only the bridge.
  grep -vE '^[[:space:]]*(#|$)' "$rule" >"$work/rule" || true
  printf '%s\n' 'KERNEL=="hidraw*", ATTRS{idVendor}=="10c4", ATTRS{idProduct}=="ea80", TAG+="uaccess"' \
    'SUBSYSTEM=="usb", ATTR{idVendor}=="10c4", ATTR{idProduct}=="ea80", TAG+="uaccess"' \
    >"$work/rule.expected"
  diff -u "$work/rule.expected" "$work/rule" >&2 || fail "the udev rule is not the bridge's rule"
fi
if [ "$with_window" = 1 ]; then
  desktop=$work/root/usr/share/applications/$app_id.desktop
  if [ -f "$desktop" ]; then
    for line in '[Desktop Entry]' 'Type=Application' 'Exec=dotlink' 'Icon=dotlink' \
      'Terminal=false' 'Categories=Utility;Accessibility;' 'StartupWMClass=dotlink'; do
      grep -qxF "$line" "$desktop" || fail "the desktop entry lacks the line $line"
    done
    # Every language's name and comment are merged in.
    while IFS= read -r language; do
      [ -z "$language" ] && continue
      for key in Name GenericName Comment Keywords; do
        grep -q "^$key\[$language\]=." "$desktop" || fail "the desktop entry lacks $key[$language]"
      done
    done <"$source/po/LINGUAS"
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate rejects the entry"
    fi
  fi
  metainfo=$work/root/usr/share/metainfo/$app_id.metainfo.xml
  if [ -f "$metainfo" ]; then
    grep -qF "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
    grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
      fail "the metainfo does not launch $app_id.desktop"
    grep -qF "<release version=\"$(dpkg-deb -f "$deb" Version)\"" "$metainfo" ||
      fail "the metainfo's release is not the package's version"
    while IFS= read -r language; do
      [ -z "$language" ] && continue
      grep -qF "<summary xml:lang=\"$language\">" "$metainfo" ||
        fail "the metainfo has no summary in $language"
    done <"$source/po/LINGUAS"
  fi
  cmp -s "$source/res/dotlink.svg" "$work/root/usr/share/icons/hicolor/scalable/apps/dotlink.svg" ||
    fail "the installed icon is not res/dotlink.svg"
fi
# The installed manual pages and changelog are the source tree's, compressed.
pages=(dotlink-cli.1)
[ "$with_window" = 1 ] && pages+=(dotlink.1)
for page in "${pages[@]}"; do
  zcat "$work/root/usr/share/man/man1/$page.gz" | cmp -s - "$source/packaging/$page" ||
    fail "the installed $page is not packaging/$page"
done
zcat "$work/root/usr/share/man/de/man1/dotlink-cli.1.gz" | cmp -s - "$source/packaging/dotlink-cli.de.1" ||
  fail "the installed German dotlink-cli.1 is not packaging/dotlink-cli.de.1"
zcat "$work/root/usr/share/doc/dotlink/changelog.gz" | cmp -s - "$source/packaging/changelog" ||
  fail "the installed changelog is not packaging/changelog"
# The changelog's newest entry is this version.
zcat "$work/root/usr/share/doc/dotlink/changelog.gz" | head -1 |
  grep -qF "dotlink ($(dpkg-deb -f "$deb" Version))" || fail "the changelog's newest entry is not this version"
# Binaries without symbols.
for program in dotlink-cli dotlink; do
  [ "$program" = dotlink ] && [ "$with_window" != 1 ] && continue
  if readelf -S "$work/root/usr/bin/$program" | grep -qE '\.(symtab|debug_info)'; then
    fail "usr/bin/$program is not stripped"
  fi
done
diff -r "$source/res/sample-display" "$work/root/usr/share/dotlink/sample-display" >&2 ||
  fail "the installed sample display differs from res/sample-display"

# --- Control fields.
field() { dpkg-deb -f "$deb" "$1" || true; }
[ "$(field Package)" = dotlink ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 1.0.0.1 ] || fail "Version is '$(field Version)'"
# "Name <address>", as Debian requires of a contact.
[[ "$(field Maintainer)" =~ ^[^\<\>@]+\ \<[^\<\>@\ ]+@[^\<\>@\ ]+\.[^\<\>@\ ]+\>$ ]] ||
  fail "Maintainer is '$(field Maintainer)', not 'Name <address>'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Priority)" = optional ] || fail "Priority is '$(field Priority)'"
# A synopsis line and a long text below it.
[ "$(field Description | wc -l)" -ge 3 ] || fail "Description has no long text: '$(field Description)'"
if [ "$with_window" = 1 ]; then
  [ "$(field Recommends)" = qt6-wayland ] || fail "Recommends is '$(field Recommends)'"
fi
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)'"
# The package names of the Depends line, without versions or alternatives.
{ field Depends || true; } | tr ',|' '\n\n' | sed -E 's/^ +//; s/[ (].*//' | { grep -v '^$' || true; } |
  sort -u >"$work/depends"
needed=(libhidapi-hidraw0 libdbus-1-3 libstdc++6 libc6)
[ "$with_window" = 1 ] && needed+=(libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6)
for package in "${needed[@]}"; do
  grep -qxF "$package" "$work/depends" || fail "Depends lacks $package: $(field Depends)"
done
# Every dependency must be a package that exists in this system's package
# database, so apt can resolve it.
while IFS= read -r package; do
  dpkg-query -W "$package" >/dev/null 2>&1 || fail "Depends names the unknown package $package"
done <"$work/depends"

if [ "$failures" != 0 ]; then
  echo "$failures check(s) failed; Depends: $(field Depends)" >&2
  exit 1
fi
echo "ok: $(basename "$deb"); Depends: $(field Depends)"
