#!/usr/bin/env bash
# Builds the Debian package from a build folder into a temporary folder and
# inspects it with dpkg-deb (it is never installed): the files a user needs are
# there and nothing else, the control fields and dependencies are right, and
# the udev rule, desktop entry and sample display are exactly what the source
# tree holds.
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

# The package is made from the binaries as they are now; bring them up to date
# first (a no-op after a full build).
targets=(dotlink-cli)
[ "$with_window" = 1 ] && targets+=(dotlink)
cmake --build "$build" --target "${targets[@]}" >"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; exit 1; }
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/out/*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: not one .deb: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}

# --- Files: exactly the expected regular files, binaries executable.
expected=(
  ./usr/bin/dotlink-cli
  ./usr/share/man/man1/dotlink-cli.1
  ./usr/lib/udev/rules.d/70-dotlink-bridge.rules
)
if [ "$with_window" = 1 ]; then
  expected+=(
    ./usr/bin/dotlink
    ./usr/share/man/man1/dotlink.1
    ./usr/share/applications/dotlink.desktop
    ./usr/share/icons/hicolor/scalable/apps/dotlink.svg
  )
fi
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
  # Comments aside, the rule is this one line and matches only the bridge.
  grep -vE '^[[:space:]]*(#|$)' "$rule" >"$work/rule" || true
  printf '%s\n' 'KERNEL=="hidraw*", ATTRS{idVendor}=="10c4", ATTRS{idProduct}=="ea80", TAG+="uaccess"' \
    >"$work/rule.expected"
  diff -u "$work/rule.expected" "$work/rule" >&2 || fail "the udev rule is not the bridge's rule"
fi
if [ "$with_window" = 1 ]; then
  desktop=$work/root/usr/share/applications/dotlink.desktop
  if [ -f "$desktop" ]; then
    for line in '[Desktop Entry]' 'Type=Application' 'Exec=dotlink' 'Icon=dotlink' \
      'Terminal=false' 'Categories=Utility;Accessibility;'; do
      grep -qxF "$line" "$desktop" || fail "the desktop entry lacks the line $line"
    done
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$desktop" >&2 || fail "desktop-file-validate rejects the entry"
    fi
  fi
  cmp -s "$source/res/dotlink.svg" "$work/root/usr/share/icons/hicolor/scalable/apps/dotlink.svg" ||
    fail "the installed icon is not res/dotlink.svg"
fi
diff -r "$source/res/sample-display" "$work/root/usr/share/dotlink/sample-display" >&2 ||
  fail "the installed sample display differs from res/sample-display"

# --- Control fields.
field() { dpkg-deb -f "$deb" "$1" || true; }
[ "$(field Package)" = dotlink ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = 1.0.0.1 ] || fail "Version is '$(field Version)'"
[ "$(field Maintainer)" = "Dotlink developers" ] || fail "Maintainer is '$(field Maintainer)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
  fail "Architecture is '$(field Architecture)'"
# The package names of the Depends line, without versions or alternatives.
{ field Depends || true; } | tr ',|' '\n\n' | sed -E 's/^ +//; s/[ (].*//' | { grep -v '^$' || true; } |
  sort -u >"$work/depends"
needed=(libhidapi-hidraw0 libstdc++6 libc6)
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
