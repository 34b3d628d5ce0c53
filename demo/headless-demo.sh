#!/bin/bash
# Runs the demo without a person, on its own virtual X display: installs demo MIRVA 1.0.0 into
# a folder under OUTPUT_DIR through the real installer window, driven by the keyboard, with a
# screenshot of each phase; starts the installed MIRVA with "完成并启动" and checks that its
# window appeared from the installed bundle; then upgrades the same bundle in place to 1.1.0 the
# same way. Exits 0 only when all of that happened.
# Usage: demo/headless-demo.sh BUILD_DIR OUTPUT_DIR
set -eu
if [ -z "${MIRVA_DEMO_DISPLAY_READY:-}" ]; then
  export MIRVA_DEMO_DISPLAY_READY=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

build=$(realpath "$1")
out=$(realpath -m "$2")
. "$(dirname "$0")/service.sh"

step_timeout=30
tools=$build/lib/mirva-installer
destination=$out/Applications/mirva
bundle=$destination/VelloaMIRVA.app
export XDG_CACHE_HOME="$out/cache"
# The runtime folder of this run's own, made with the output folder: a session's may be missing.
export XDG_RUNTIME_DIR="$out/runtime"
cache=$XDG_CACHE_HOME/$(build_setting MIRVA_INSTALLER_BUNDLE_IDENTIFIER)
export QT_QPA_PLATFORM=xcb
installer=""
mirva=""

fail() {
  echo "demo FAILED: $*" >&2
  exit 1
}

clean_up() {
  for process in $installer $mirva; do
    kill "$process" 2>/dev/null || true
  done
  stop_demo_site
}
trap clean_up EXIT
trap 'exit 1' INT TERM

# Runs the test command CONDITION every few milliseconds until it succeeds or WHAT has taken too
# long. The tools whose phases are pictured may run for a fraction of a second only.
wait_until() {
  what=$1
  shift
  deadline=$((SECONDS + step_timeout))
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "timed out waiting for $what"
    [ -z "$installer" ] || ! installer_ended || "$@" || fail "the installer ended while waiting for $what"
    sleep 0.005
  done
}

# The installer has exited (a process not yet reaped counts as ended).
installer_ended() {
  state=$(sed 's/.*) //' "/proc/$installer/stat" 2>/dev/null | cut -d ' ' -f 1)
  [ -z "$state" ] || [ "$state" = Z ]
}

window_named() {
  window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
  [ -n "$window" ]
}

# The installer's child process named NAME whose command line holds TEXT, if any, into $child.
# Read from /proc with the shell's own commands, so that one look takes well under a millisecond.
# A child may end between the listing and the reading of its files, which then cannot be opened or
# read: that child is passed over in silence (standard error is redirected before the file opens).
child_running() {
  for children in /proc/"$installer"/task/*/children; do
    read -r kids 2>/dev/null <"$children" || true
    for kid in $kids; do
      read -r name 2>/dev/null <"/proc/$kid/comm" || continue
      [ "$name" = "$1" ] || continue
      if [ -n "${2:-}" ]; then
        command_line=$(tr '\0' ' ' 2>/dev/null <"/proc/$kid/cmdline") || continue
        case $command_line in *"$2"*) ;; *) continue ;; esac
      fi
      child=$kid
      return 0
    done
  done
  return 1
}

partial_download_over() {
  find "$cache" -maxdepth 1 -name '*.zip.partial' -size +"$1"k | grep -q .
}

# After a successful installation the worker removes the archive and its staging folder.
attempt_finished() {
  ! pgrep -P "$installer" >/dev/null && [ -d "$bundle" ] &&
    [ -z "$(find "$cache" -mindepth 1 -maxdepth 1 \( -name '*.zip' -o -type d \))" ]
}

# A picture of the installer window, which must be a window-sized image with something drawn.
screenshot() {
  import -window "$window" "$1"
  size=$(identify -format '%w %h' "$1")
  [ "$size" = "$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\)/\1 \2/p')" ] ||
    fail "$1 is $size, not the window's size"
  spread=$(convert "$1" -colorspace Gray -format '%[fx:standard_deviation > 0.01]' info:)
  [ "$spread" = 1 ] || fail "$1 is blank"
}

# Holds the running tool CHILD still while the window shows the phase, and takes its picture.
screenshot_while_held() {
  kill -STOP "$child"
  sleep 0.5
  screenshot "$1"
  kill -CONT "$child"
}

# One attempt through the window: type the destination, press Return, picture each phase, wait for
# the installation to finish, press Return again ("完成并启动") and find the demo MIRVA VERSION.
install_through_window() {
  version=$1
  shots=$2
  mkdir -p "$shots"
  "$build/bin/mirva-installer" &
  installer=$!
  wait_until "the installer window" window_named '^MIRVA 安装程序$'
  installer_window=$window
  xdotool windowfocus --sync "$window"
  # The destination field has the focus when the window opens.
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 10 "$destination"
  xdotool key Return

  wait_until "the release query" child_running curl /upgrade/releases
  screenshot_while_held "$shots/1-checking.png"
  wait_until "the download" child_running curl /archives/
  wait_until "the first megabytes of the archive" partial_download_over 3072
  child_running curl /archives/ || fail "the download ended before its picture was taken"
  screenshot_while_held "$shots/2-downloading.png"
  wait_until "the installation command" child_running osascript
  screenshot_while_held "$shots/3-installing.png"
  wait_until "the end of the installation" attempt_finished
  sleep 0.5
  screenshot "$shots/4-done.png"

  "$tools/check-bundle-info" "$bundle" CFBundleShortVersionString "$version" ||
    fail "the installed bundle is not version $version"
  "$tools/codesign" --verify --deep --strict "$bundle" || fail "codesign rejects the installed bundle"
  "$tools/spctl" --assess --type execute "$bundle" || fail "spctl rejects the installed bundle"

  window=$installer_window
  xdotool windowfocus --sync "$window"
  xdotool key Return
  wait_until "the installer to quit" installer_ended
  wait "$installer" || fail "the installer ended with status $?"
  installer=""
  wait_until "the demo MIRVA window" window_named "^Velloa MIRVA $version\$"
  mirva=$(xdotool getwindowpid "$window")
  [ "$(readlink "/proc/$mirva/exe")" = "$bundle/Contents/MacOS/VelloaMIRVA" ] ||
    fail "the MIRVA window does not come from the installed bundle"
  import -window "$window" "$shots/5-mirva.png"
  # The next attempt refuses to install while a copy of MIRVA runs.
  kill "$mirva"
  mirva=""
  echo "installed and started MIRVA $version; screenshots in $shots"
}

# The output folder is removed only when it is new, empty or an earlier run's.
if [ -d "$out" ] && [ -n "$(ls -A "$out")" ] && [ ! -f "$out/.mirva-headless-demo" ]; then
  fail "$out holds files of something else; give a new or empty OUTPUT_DIR"
fi
rm -rf "$out"
mkdir -p "$out"
mkdir -m 700 "$XDG_RUNTIME_DIR"
touch "$out/.mirva-headless-demo"

start_demo_site "$out"
publish_demo_release 100
install_through_window 1.0.0 "$out/first-install"

# The next release published into the same site reaches the next attempt, with nothing restarted.
publish_demo_release 110
install_through_window 1.1.0 "$out/upgrade"
[ "$(find "$destination" -mindepth 1 -maxdepth 1)" = "$bundle" ] || fail "the upgrade left more than the bundle behind"

echo "demo finished: MIRVA 1.1.0 at $bundle (upgraded in place from 1.0.0)"
echo "screenshots: $out/first-install and $out/upgrade"
