#!/bin/sh
# Pictures the installer's window as a screen with two device pixels to the point shows it
# (QT_SCALE_FACTOR=2), on a virtual X display of its own: a 1440 × 880 picture of the window as
# it opens. The README shows docs/window-2x.png, made with this script.
# Usage: scripts/screenshot-2x.sh BUILD_DIR OUTPUT.png
set -eu
if [ -z "${MIRVA_SCREENSHOT_DISPLAY_READY:-}" ]; then
  export MIRVA_SCREENSHOT_DISPLAY_READY=1
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

build=$(realpath "$1")
out=$(realpath -m "$2")
work=$(mktemp -d)
installer=""

fail() {
  echo "screenshot FAILED: $*" >&2
  exit 1
}

clean_up() {
  [ -z "$installer" ] || kill "$installer" 2>/dev/null || true
  rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 1' INT TERM

# A cache folder of its own, so that no other installer of this user stands in the way.
XDG_CACHE_HOME=$work QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 "$build/bin/mirva-installer" &
installer=$!

# The window, once it is mapped and drawn: a picture of its size with something in it.
deadline=$(($(date +%s) + 30))
until window=$(xdotool search --onlyvisible --name 'MIRVA 安装程序' 2>/dev/null | head -n 1) && [ -n "$window" ] &&
  import -window "$window" "$out" 2>/dev/null &&
  [ "$(identify -format '%w %h' "$out")" = "1440 880" ] &&
  [ "$(convert "$out" -colorspace Gray -format '%[fx:standard_deviation > 0.01]' info:)" = 1 ]; do
  [ "$(date +%s)" -lt "$deadline" ] || fail "no drawn 1440 × 880 window within 30 s"
  kill -0 "$installer" 2>/dev/null || fail "the installer ended"
  sleep 0.1
done
echo "$out"
