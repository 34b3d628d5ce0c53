#!/bin/sh
# Compares the installer's start-up with two windows built with the same flags: one of its size
# with its texts, fonts and controls (the yardstick: target at most 1.05 x its median), and a bare
# one that shows no text. The time runs from exec until the window is mapped on Xvfb, over several
# launches of each, taken in turns after one unmeasured launch of each.
# Usage: bench/startup.sh [LAUNCHES [BUILD_DIR]] (default 15 launches in build-bench/, configured
# as an optimised tree when it is new). Both programs come from that one tree.
set -eu
cd "$(dirname "$0")/.."

launches=${1:-15}
build=${2:-build-bench}
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j 2 --target mirva-installer same-texts-window-benchmark bare-window-benchmark map-timer >/dev/null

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
"$bin/map-timer" "$bin/same-texts-window-benchmark" >/dev/null
"$bin/map-timer" "$bin/bare-window-benchmark" >/dev/null
for _ in $(seq "$launches"); do
  "$bin/map-timer" "$bin/mirva-installer" >>"$work/installer"
  "$bin/map-timer" "$bin/same-texts-window-benchmark" >>"$work/texts"
  "$bin/map-timer" "$bin/bare-window-benchmark" >>"$work/bare"
done

# Prints median, mean, minimum and maximum of the milliseconds in FILE.
summary() {
  sort -n "$1" | awk '{ value[NR] = $1; total += $1 }
    END { median = NR % 2 ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2
          printf "%8.1f %8.1f %8.1f %8.1f\n", median, total / NR, value[1], value[NR] }'
}

echo "exec until the window is mapped on Xvfb, $launches launches each (ms)"
printf '%-17s %8s %8s %8s %8s\n' program median mean min max
for run in installer:installer "texts:same-texts window" "bare:bare window"; do
  printf '%-17s %s\n' "${run#*:}" "$(summary "$work/${run%%:*}")"
  summary "$work/${run%%:*}" >"$work/${run%%:*}.summary"
done
# The ratio of medians, and the median of the ratios launch by launch (each installer launch
# against the launch that followed it), which holds better while the machine's load drifts.
ratios() {
  printf 'installer / %s: medians %s, paired %s%s\n' "$2" \
    "$(awk 'NR == FNR { a = $1; next } { printf "%.2f", a / $1 }' "$work/installer.summary" "$work/$1.summary")" \
    "$(paste "$work/installer" "$work/$1" | awk '{ print $1 / $2 }' | sort -n |
      awk '{ v[NR] = $1 } END { printf "%.2f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')" "$3"
}
ratios texts "same-texts window" " (target <= 1.05)"
ratios bare "bare window" ""
