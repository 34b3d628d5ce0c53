#!/bin/sh
# Builds the Debian package of this build tree, unpacks it and checks that it holds a complete
# installation: the program, the four tools and the installation script's helpers, the resources,
# a trust store with the configured publisher keys only (never the demo's key), a valid desktop
# entry with its icon, valid AppStream metadata, and a declared dependency for every library the
# binaries link; and that Debian's checker, lintian, finds no error and no warning in it.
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

# The installer, the four tools it runs, the helpers its installation script runs, and the
# publisher's command.
for program in bin/mirva-installer bin/mirva-release lib/mirva-installer/ditto lib/mirva-installer/codesign \
  lib/mirva-installer/spctl lib/mirva-installer/osascript lib/mirva-installer/check-bundle-info \
  lib/mirva-installer/install-bundle; do
  [ -f "$root/usr/$program" ] && [ -x "$root/usr/$program" ] || fail "no executable usr/$program"
done
# The privileged step ships without the hooks through which tests stop it.
! grep -q MIRVA_TEST_ "$root/usr/lib/mirva-installer/install-bundle" || fail "install-bundle holds test hooks"
for resource in logo.png MIRVAInstaller.icns install-macos-application.sh; do
  [ -s "$root/usr/share/mirva-installer/$resource" ] || fail "no resource $resource"
done
# The installation script runs as a program of its own.
[ -x "$root/usr/share/mirva-installer/install-macos-application.sh" ] || fail "the installation script is not executable"

# What a publisher serves a site with: the server block, its locations, and the script that serves
# a site for a test, which finds the locations beside itself.
nginx=$root/usr/share/mirva-installer/nginx
for file in mirva-releases.conf mirva-release-locations.conf; do
  [ -s "$nginx/$file" ] || fail "no usr/share/mirva-installer/nginx/$file"
done
[ -x "$nginx/serve-release-site.sh" ] || fail "no executable usr/share/mirva-installer/nginx/serve-release-site.sh"

# The control fields that name the deployment are those the build was configured with.
for field in Maintainer:MIRVA_PACKAGE_MAINTAINER Version:MIRVA_PACKAGE_VERSION Homepage:MIRVA_HOMEPAGE_URL; do
  configured=$(sed -n "s/^${field#*:}:[A-Z]*=//p" "$build/CMakeCache.txt")
  [ "$(dpkg-deb -f "$package" "${field%%:*}")" = "$configured" ] ||
    fail "${field%%:*} is [$(dpkg-deb -f "$package" "${field%%:*}")], the build's ${field#*:} [$configured]"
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

# Software centres find the installer through its AppStream metadata, which names the entry.
metainfo=$(find "$root/usr/share/metainfo" -name '*.metainfo.xml')
[ "$(echo "$metainfo" | wc -l)" -eq 1 ] && [ -f "$metainfo" ] || fail "not one metainfo file: [$metainfo]"
grep -q "<launchable type=\"desktop-id\">${entry##*/}</launchable>" "$metainfo" ||
  fail "the metainfo does not name the desktop entry ${entry##*/}"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
appstreamcli validate-tree --no-net "$root/usr" || fail "appstreamcli rejects the installed tree"

# Every program in bin/ has its manual page.
for program in "$root"/usr/bin/*; do
  [ -s "$root/usr/share/man/man1/${program##*/}.1.gz" ] || fail "no manual page for ${program##*/}"
done

# Debian's own checks: no error, no warning. Overrides, if any, say why in the package.
lintian --fail-on error,warning --tag-display-limit 0 "$package" >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian finds errors or warnings in the package"; }

# The names under which a library may be registered on a merged /usr.
candidate_names() {
  real=$(readlink -f "$1")
  printf '%s\n' "$1" "$real" "${real#/usr}" "/usr$1"
}

# The Debian package that owns LIBRARY, looked up in $work/owners.
package_owning() {
  for name in $(candidate_names "$1"); do
    awk -v name="$name" '$2 == name { sub(/:.*/, "", $1); print $1; exit }' "$work/owners"
  done | head -n 1 | grep .
}

# Each library that the binaries link directly, once, with one binary that needs it.
linked_libraries() {
  for binary in "$root/usr/bin/mirva-installer" "$root/usr/bin/mirva-release" "$root"/usr/lib/mirva-installer/*; do
    file -b "$binary" | grep -q '^ELF' || continue
    ldd "$binary" | awk '{ path = $2 == "=>" ? $3 : $1; soname = $2 == "=>" ? $1 : path
      sub(/.*\//, "", soname); if (path ~ /^\//) print soname, path }' >"$work/resolved"
    for needed in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      library=$(awk -v name="$needed" '$1 == name { print $2 }' "$work/resolved")
      [ -n "$library" ] || fail "${binary#"$root"} needs $needed, which is not on this machine"
      echo "$library ${binary#"$root"}"
    done
  done | sort -u -k 1,1
}

# Every one of them comes from a package that the control file depends on.
depends=$(dpkg-deb -f "$package" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
linked_libraries >"$work/libraries"
# One look-up for all of them: dpkg -S reads every package's file list.
dpkg -S $(while read -r library _; do candidate_names "$library"; done <"$work/libraries") >"$work/owners" 2>/dev/null || true
while read -r library binary; do
  owner=$(package_owning "$library") || fail "$library (needed by $binary) belongs to no package"
  echo "$depends" | grep -qx "$owner" || fail "package $owner (${library##*/}, needed by $binary) is not a declared dependency"
done <"$work/libraries"
echo "package $package is complete"
