#!/bin/sh
# Installs the Debian packages that building, running and testing the installer need.
# Safe to run again: it does nothing when everything is present.
set -eu

packages="
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld
  qt6-base-dev qt6-translations-l10n qt6-image-formats-plugins libpng-dev
  libssl-dev openssl nlohmann-json3-dev libplist-dev libplist++-dev
  libcpp-httplib-dev libgtest-dev curl zip unzip time
  libarchive-dev libarchive-tools nginx
  xvfb xauth fonts-noto-cjk
  xdotool imagemagick procps file desktop-file-utils libx11-dev
  at-spi2-core python3-pyatspi dbus-daemon lintian appstream
  orca speech-dispatcher python3-speechd
"

missing=""
for package in $packages; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  # shellcheck disable=SC2086
  apt-get install -y --no-install-recommends $missing
fi
