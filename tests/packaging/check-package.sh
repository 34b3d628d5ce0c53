#!/bin/sh
# Builds the Debian package of this build tree, unpacks it and checks that it holds a complete
# installation: the program, the four tools and the installation script's helpers, the resources,
# a trust store with the configured publisher keys only (never the demo's key), a valid desktop
# entry with its icon, and a declared dependency for every library the binaries link.
# Usage: check-package.sh BUILD_DIR WORK_DIR [PUBLISHER_KEY_NAME]...
set -eu
build=$1
work=$2
shift 2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack could not build the package"; }
package=$(find "$work/out" -maxdepth 1 -name '*.deb')
[ -n "$package" ] || fail "no package in $work/out"
root=$work/root
dpkg-deb -x "$package" "$root"

# The installer, the four tools it runs, and the helpers its installation script runs.
for program in bin/mirva-installer lib/mirva-installer/ditto lib/mirva-installer/codesign \
  lib/mirva-installer/spctl lib/mirva-installer/osascript lib/mirva-installer/check-bundle-info \
  lib/mirva-installer/renameat2; do
  [ -f "$root/usr/$program" ] && [ -x "$root/usr/$program" ] || fail "no executable usr/$program"
done
for resource in logo.png MIRVAInstaller.icns install-macos-application.sh; do
  [ -s "$root/usr/share/mirva-installer/$resource" ] || fail "no resource $resource"
done

store=$root/usr/share/mirva-installer/trust-store
[ -d "$store" ] || fail "no trust store folder"
expected=$(printf '%s\n' "$@" | sort | sed '/^$/d')
actual=$(find "$store" -mindepth 1 -printf '%f\n' | sort)
[ "$actual" = "$expected" ] || fail "trust store holds [$actual], expected [$expected]"

entry=$root/usr/share/applications/mirva-installer.desktop
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects the entry"
icon=$(sed -n 's/^Icon=//p' "$entry")
exec_name=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$root/usr/bin/$exec_name" ] || fail "Exec=$exec_name is not the installed program"
for size in 48x48 128x128 256x256; do
  [ -s "$root/usr/share/icons/hicolor/$size/apps/$icon.png" ] || fail "no $size icon named $icon"
done

# The Debian package that owns LIBRARY, found under any of its names on a merged /usr.
package_owning() {
  real=$(readlink -f "$1")
  for candidate in "$1" "$real" "${real#/usr}" "/usr$1"; do
    owner=$(dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$owner" ] && echo "$owner" && return
  done
  return 1
}

# Every library that the binaries link directly comes from a package the control file depends on.
depends=$(dpkg-deb -f "$package" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for binary in "$root/usr/bin/mirva-installer" "$root"/usr/lib/mirva-installer/*; do
  file -b "$binary" | grep -q '^ELF' || continue
  for needed in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    library=$(ldd "$binary" | awk -v name="$needed" '{ path = $2 == "=>" ? $3 : $1; soname = $2 == "=>" ? $1 : path
      sub(/.*\//, "", soname) } soname == name && path ~ /^\// { print path }')
    [ -n "$library" ] || fail "${binary#"$root"} needs $needed, which is not on this machine"
    owner=$(package_owning "$library") || fail "$library (needed by ${binary#"$root"}) belongs to no package"
    echo "$depends" | grep -qx "$owner" || fail "package $owner ($needed) is not a declared dependency"
  done
done
echo "package $package is complete"
