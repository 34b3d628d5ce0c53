#!/bin/sh
# Builds the installer and the bundled demo release service, starts the service on
# https://127.0.0.1:8443 with a certificate authority made for the demo, and runs the installer
# against it (under Xvfb when there is no display). curl trusts the demo authority through
# CURL_CA_BUNDLE; nothing is weakened.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-dependencies.sh

build=build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVA_BUILD_TESTS=OFF -DMIRVA_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"

pki="$build/pki"
if [ ! -f "$pki/server.pem" ]; then
  mkdir -p "$pki"
  openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=MIRVA demo authority" \
    -keyout "$pki/authority.key" -out "$pki/authority.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$pki/server.key" -out "$pki/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > "$pki/server.ext"
  openssl x509 -req -days 365 -in "$pki/server.csr" -CA "$pki/authority.pem" -CAkey "$pki/authority.key" \
    -CAcreateserial -extfile "$pki/server.ext" -out "$pki/server.pem" 2>/dev/null
fi

"$build/bin/mirva-demo-release-service" 8443 "$pki/server.pem" "$pki/server.key" \
  "$build/share/mirva-demo/VelloaMIRVA.zip" &
service=$!
trap 'kill $service 2>/dev/null' EXIT INT TERM

export CURL_CA_BUNDLE="$PWD/$pki/authority.pem"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "$build/bin/mirva-installer"
else
  "$build/bin/mirva-installer"
fi
