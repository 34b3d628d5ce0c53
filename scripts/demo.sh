#!/bin/sh
# Builds the installer and starts it (under Xvfb when there is no display).
set -eu
cd "$(dirname "$0")/.."
./scripts/install-dependencies.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVA_BUILD_TESTS=OFF -DMIRVA_BUILD_BENCH=OFF
cmake --build build/demo -j "$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/demo/bin/mirva-installer
fi
exec build/demo/bin/mirva-installer
