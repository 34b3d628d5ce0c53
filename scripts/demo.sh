#!/bin/sh
# Builds the installer, mirva-release and the two demo bundles of MIRVA, publishes the demo
# releases with mirva-release into a site in build/demo, serves it with a stock nginx on
# https://127.0.0.1:8443 with a certificate authority made for the demo, and runs the real
# installer against it.
#
# With a display the window opens for the person at the machine; the site offers 1.0.0 and 1.1.0
# (the installer takes the newest), or only 1.0.0 with --older, so that a later run shows an
# upgrade in place. Without a display (or with --headless) demo/headless-demo.sh drives the window
# on Xvfb: it installs 1.0.0 into build/demo/run, pictures each phase, starts the installed MIRVA,
# then upgrades it to 1.1.0, and exits 0 only when all of that worked.
set -eu
releases="100 110"
headless=""
for option in "$@"; do
  case $option in
    --older) releases=100 ;;
    --headless) headless=1 ;;
    *) echo "usage: $0 [--older] [--headless]" >&2; exit 2 ;;
  esac
done
cd "$(dirname "$0")/.."
./scripts/install-dependencies.sh

build=$PWD/build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVA_BUILD_TESTS=OFF -DMIRVA_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  headless=1
fi
if [ -n "$headless" ]; then
  exec demo/headless-demo.sh "$build" "$build/run"
fi

. demo/service.sh
trap stop_demo_site EXIT
trap 'exit 1' INT TERM
start_demo_site "$build/demo/interactive"
for release in $releases; do
  publish_demo_release "$release"
done
"$build/bin/mirva-installer"
