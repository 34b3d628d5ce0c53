#!/bin/sh
# Compares the installer's start-up with a bare Qt window built with the same flags: the time from
# exec until the window is mapped on Xvfb, over several launches of each, taken in turns after one
# unmeasured launch of each. Target: the installer's median at most 1.2 x the bare window's.
# Usage: bench/startup.sh [LAUNCHES [BUILD_DIR]] (default 15 launches in build-bench/, configured
# as an optimised tree when it is new). Both programs come from that one tree.
set -eu
cd "$(dirname "$0")/.."

launches=${1:-15}
build=${2:-build-bench}
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target mirva-installer bare-window-benchmark map-timer >/dev/null

if [ -z "${MIRVA_STARTUP_DISPLAY_READY:-}" ]; then
  export MIRVA_STARTUP_DISPLAY_READY=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

bin=$(realpath "$build")/bin
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The installer's cache folder stays out of the user's.
export XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=xcb

"$bin/map-timer" "$bin/mirva-installer" >/dev/null
"$bin/map-timer" "$bin/bare-window-benchmark" >/dev/null
for _ in $(seq "$launches"); do
  "$bin/map-timer" "$bin/mirva-installer" >>"$work/installer"
  "$bin/map-timer" "$bin/bare-window-benchmark" >>"$work/bare"
done

# Prints median, mean, minimum and maximum of the milliseconds in FILE.
summary() {
  sort -n "$1" | awk '{ value[NR] = $1; total += $1 }
    END { median = NR % 2 ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2
          printf "%8.1f %8.1f %8.1f %8.1f\n", median, total / NR, value[1], value[NR] }'
}

echo "exec until the window is mapped on Xvfb, $launches launches each (ms)"
printf '%-14s %8s %8s %8s %8s\n' program median mean min max
printf '%-14s %s\n' installer "$(summary "$work/installer")"
printf '%-14s %s\n' "bare window" "$(summary "$work/bare")"
summary "$work/installer" >"$work/installer.summary"
summary "$work/bare" >"$work/bare.summary"
awk 'NR == FNR { installer = $1; next } { printf "installer / bare window (medians): %.2f (target <= 1.2)\n", installer / $1 }' \
  "$work/installer.summary" "$work/bare.summary"
