# Shell functions for the demo release service, sourced by scripts/demo.sh and
# demo/headless-demo.sh. They expect $build (a configured build tree) and set $service.

# The build's setting NAME, as its CMake cache holds it.
build_setting() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

# The loopback port of the release service this build was configured for; fails for any other.
demo_port() {
  build_setting MIRVA_RELEASE_SERVICE_BASE_URL | sed -n 's|^https://127\.0\.0\.1:\([0-9][0-9]*\)$|\1|p' | grep .
}

# A certificate authority for the demo and a server certificate for 127.0.0.1 signed by it, made
# once per build tree. curl trusts the authority through CURL_CA_BUNDLE; nothing is weakened.
make_demo_pki() {
  pki=$build/demo/pki
  [ -f "$pki/server.pem" ] && return
  mkdir -p "$pki"
  openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=MIRVA demo authority" \
    -keyout "$pki/authority.key" -out "$pki/authority.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" \
    -keyout "$pki/server.key" -out "$pki/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >"$pki/server.ext"
  openssl x509 -req -days 365 -in "$pki/server.csr" -CA "$pki/authority.pem" -CAkey "$pki/authority.key" \
    -CAcreateserial -extfile "$pki/server.ext" -out "$pki/server.pem" 2>/dev/null
}

# Starts the service offering the demo releases with the given build numbers (100: 1.0.0,
# 110: 1.1.0) and waits until it answers; its process id goes to $service.
start_demo_service() {
  make_demo_pki
  port=$(demo_port) || { echo "the demo needs a build whose release service is https://127.0.0.1:PORT" >&2; return 1; }
  offered=$#
  for number in "$@"; do
    case $number in
      100) set -- "$@" 1.0.0 100 "$build/share/mirva-demo/100/VelloaMIRVA.zip" ;;
      110) set -- "$@" 1.1.0 110 "$build/share/mirva-demo/110/VelloaMIRVA.zip" ;;
      *) echo "no demo release with build number $number" >&2; return 1 ;;
    esac
  done
  shift "$offered"
  "$build/bin/mirva-demo-release-service" "$port" "$pki/server.pem" "$pki/server.key" "$@" >/dev/null &
  service=$!
  export CURL_CA_BUNDLE="$pki/authority.pem"
  for _ in $(seq 100); do
    kill -0 "$service" 2>/dev/null || { echo "the demo release service did not start (port $port in use?)" >&2; return 1; }
    curl -s -o /dev/null "https://127.0.0.1:$port/" && return 0
    sleep 0.1
  done
  echo "the demo release service does not answer on port $port" >&2
  return 1
}

stop_demo_service() {
  [ -n "${service:-}" ] || return 0
  kill "$service" 2>/dev/null || true
  wait "$service" 2>/dev/null || true
  service=""
}
