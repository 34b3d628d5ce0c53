# Shell functions for the demo release site, sourced by scripts/demo.sh and demo/headless-demo.sh:
# a stock nginx serves a site folder into which the demo releases are published with
# mirva-release, exactly as a publisher does it, with the nginx configuration that publishers use
# too. They expect $build (a configured build tree) and set $service (nginx's process id) and
# $site.

# The build's setting NAME, as its CMake cache holds it.
build_setting() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

# The loopback port of the release service this build was configured for; fails for any other.
demo_port() {
  build_setting MIRVA_RELEASE_SERVICE_IN_USE | sed -n 's|^https://127\.0\.0\.1:\([0-9][0-9]*\)$|\1|p' | grep .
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

# Starts nginx on the build's release service port, serving a new, empty site in FOLDER/site
# from a configuration in FOLDER/nginx, and waits until it answers. Archives go out at 2.5 MB/s
# and the release document at 512 bytes/s, so that each phase of an attempt can be watched.
start_demo_site() {
  make_demo_pki
  port=$(demo_port) || { echo "the demo needs a build whose release service is https://127.0.0.1:PORT" >&2; return 1; }
  site=$1/site
  rm -rf "$site" "$1/nginx"
  mkdir -p "$site"
  "$build/share/mirva-installer/nginx/serve-release-site.sh" "$1/nginx" "127.0.0.1:$port" "$pki/server.pem" \
    "$pki/server.key" "$site" 2560k 512 &
  service=$!
  export CURL_CA_BUNDLE="$pki/authority.pem"
  for _ in $(seq 100); do
    kill -0 "$service" 2>/dev/null || { echo "nginx did not start (port $port in use?): see $1/nginx/logs/error.log" >&2; return 1; }
    curl -s -o /dev/null "https://127.0.0.1:$port/" && return 0
    sleep 0.1
  done
  echo "nginx does not answer on port $port" >&2
  return 1
}

# Publishes the demo release with the given build number into the site for both processor
# channels, signed with the build's demo key, under the version the build gave it.
publish_demo_release() {
  case $1 in
    *[!0-9]* | '') false ;;
    *) [ -f "$build/demo/release-$1/version" ] ;;
  esac || { echo "no demo release with build number $1" >&2; return 1; }
  version=$(cat "$build/demo/release-$1/version")
  "$build/bin/mirva-release" --key "$build/demo/signing/demo-publisher.key" --version "$version" --build "$1" \
    --channel stable-x64 --channel stable-arm64 --base-url "https://127.0.0.1:$port" \
    "$build/demo/release-$1/VelloaMIRVA.app" "$site" >/dev/null
}

stop_demo_site() {
  [ -n "${service:-}" ] || return 0
  kill "$service" 2>/dev/null || true
  wait "$service" 2>/dev/null || true
  service=""
}
