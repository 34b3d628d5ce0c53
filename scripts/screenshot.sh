#!/bin/sh
# Takes docs/window.png: the installer's window right after launch, on a virtual X display with
# CJK fonts. Needs a build in build/plain (scripts/test.sh makes one).
set -eu
cd "$(dirname "$0")/.."
export DEBIAN_FRONTEND=noninteractive
for package in xvfb xauth fonts-noto-cjk x11-utils imagemagick; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing="${missing:-} $package"
done
[ -z "${missing:-}" ] || { apt-get update && apt-get install -y --no-install-recommends $missing; }

xvfb-run -a -s "-screen 0 1024x640x24" sh -c '
  build/plain/bin/mirva-installer &
  installer=$!
  sleep 3
  window=$(xwininfo -root -tree | awk "/MIRVA/ {print \$1; exit}")
  /usr/bin/import -window "$window" docs/window.png
  kill $installer
'
echo "wrote docs/window.png"
