#!/bin/bash
# Times a whole installation against what a careless script would do with the same bytes, in one
# run: builds a signed release of 20,000 files and 500 MiB (random content, a few hundred folders,
# a link, the executable), publishes it with mirva-release into a site that a stock nginx serves
# over HTTPS on a free loopback port, and then, in rounds:
# - the real installer window on Xvfb, driven as a person does (type the destination, Return on
#   the default button "立即安装"), from that key press until "安装完成", into a destination the
#   user may write;
# - the bare pipeline on the same server and data: curl -o, sha256sum, bsdtar -xf, cp -a.
# It prints each stage's time on both sides with the ratio (medians over the rounds), the
# installer's peak resident memory against its idle size, and each tool's peak.
#
# How it measures, without changing what runs: exit-recorder listens to the kernel's report of
# every process that ends (taskstats), which gives each process's start, end and peak resident
# memory exactly, whatever its length, and to deletions in the installer's cache folder. The
# installer's stages run between the ends and starts of its tools; "安装完成" is taken at the
# deletion of the verified archive, which the installer does right before it shows that text.
# The installer's idle size is its VmRSS with the window open and the destination typed, just
# before Return; its peak is the kernel's high-water mark when it ends.
#
# Usage: bench/end-to-end.sh [ROUNDS [BUILD_DIR]] (default 5 rounds in build-bench/, an optimised
# tree configured as bench/startup.sh does, with the release service on a free loopback port).
# Needs root (the exit reports) and the packages of scripts/install-dependencies.sh. Everything it
# makes lives in one temporary folder, removed at the end; the user's cache folder is not touched.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
build=${2:-build-bench}
checkout=$PWD
if ((EUID != 0)); then
  echo "end-to-end.sh needs root: it reads every process's exit report from the kernel" >&2
  exit 1
fi

build_setting() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}

# Whether nothing listens on loopback port $1.
port_free() {
  /usr/bin/python3 -c 'import socket, sys; socket.socket().bind(("127.0.0.1", int(sys.argv[1])))' "$1" 2>/dev/null
}

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# The release service's address is fixed when the installer is built: the tree keeps the port it
# was given while that port is free, and is configured with another one otherwise (never 8443,
# which the demo uses). The agent identifier is the benchmark's own, so that no copy of MIRVA that
# something else on the machine runs (tests, the demo) stops an attempt with the running-copy alert.
if [[ -z ${MIRVA_END_TO_END_DISPLAY_READY:-} ]]; then
  [[ -f $build/CMakeCache.txt ]] ||
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVA_BUILD_TESTS=OFF >/dev/null
  port=$(build_setting MIRVA_RELEASE_SERVICE_BASE_URL | sed -n 's|^https://127\.0\.0\.1:\([0-9]*\)$|\1|p')
  if [[ -z $port || $port == 8443 ]] || ! port_free "$port"; then
    port=$(free_port)
  fi
  cmake -S . -B "$build" -DMIRVA_RELEASE_SERVICE_BASE_URL="https://127.0.0.1:$port" \
    -DMIRVA_AGENT_BUNDLE_IDENTIFIER=com.velloa.endtoend.MirAgent >/dev/null
  cmake --build "$build" -j 2 --target mirva-installer ditto codesign spctl osascript check-bundle-info \
    install-bundle mirva-release mirva-demo-signing-key exit-recorder >/dev/null
  export MIRVA_END_TO_END_DISPLAY_READY=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

build=$(realpath "$build")
bin=$build/bin
tools=$build/lib/mirva-installer
port=$(build_setting MIRVA_RELEASE_SERVICE_BASE_URL | sed -n 's|^https://127\.0\.0\.1:\([0-9]*\)$|\1|p')
agent_identifier=$(build_setting MIRVA_AGENT_BUNDLE_IDENTIFIER)
version=1.0.0
files=20000
folders=250
size_mib=500

work=$(mktemp -d)
service=""
recorder=""
installer=""
clean_up() {
  for process in $installer $recorder $service; do
    kill "$process" 2>/dev/null && wait "$process" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap clean_up EXIT
trap 'exit 1' INT TERM
export XDG_CACHE_HOME=$work/cache XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb
mkdir -m 700 "$XDG_RUNTIME_DIR"
cache=$XDG_CACHE_HOME/$(build_setting MIRVA_INSTALLER_BUNDLE_IDENTIFIER)
records=$work/records
runs=$work/runs

fail() {
  echo "end-to-end FAILED: $*" >&2
  exit 1
}

# A certificate authority for this run and a certificate for 127.0.0.1 signed by it; curl trusts
# the authority through CURL_CA_BUNDLE, with none of its checks weakened.
make_pki() {
  pki=$work/pki
  mkdir "$pki"
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=end-to-end authority" \
    -keyout "$pki/authority.key" -out "$pki/authority.pem" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$pki/server.key" -out "$pki/server.csr" 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >"$pki/server.ext"
  openssl x509 -req -days 1 -in "$pki/server.csr" -CA "$pki/authority.pem" -CAkey "$pki/authority.key" \
    -CAcreateserial -extfile "$pki/server.ext" -out "$pki/server.pem" 2>/dev/null
  export CURL_CA_BUNDLE=$pki/authority.pem
}

# The release: an executable, its Info.plist, $files files of random content in $folders folders
# and a link, published with the build's demo key, which its trust store holds.
publish_release() {
  local app=$work/source/VelloaMIRVA.app folder per_folder file_bytes
  per_folder=$((files / folders))
  file_bytes=$((size_mib * 1048576 / files))
  mkdir -p "$app/Contents/MacOS"
  sed -e "s/@MIRVA_AGENT_BUNDLE_IDENTIFIER@/$agent_identifier/" -e "s/@MIRVA_DEMO_VERSION@/$version/" \
    -e 's/@MIRVA_DEMO_BUILD@/100/' demo/app/Info.plist.in >"$app/Contents/Info.plist"
  printf '#!/bin/sh\nexit 0\n' >"$app/Contents/MacOS/VelloaMIRVA"
  chmod 755 "$app/Contents/MacOS/VelloaMIRVA"
  for folder in $(seq "$folders"); do
    mkdir -p "$app/Contents/Resources/$folder"
    head -c "$((per_folder * file_bytes))" /dev/urandom |
      split -b "$file_bytes" -a 4 - "$app/Contents/Resources/$folder/part-"
  done
  ln -s ../MacOS/VelloaMIRVA "$app/Contents/Resources/VelloaMIRVA"
  site=$work/site
  mkdir "$site"
  "$bin/mirva-release" --key "$build/demo/signing/demo-publisher.key" --version "$version" --build 100 \
    --channel stable-x64 --channel stable-arm64 --base-url "https://127.0.0.1:$port" "$app" "$site" >"$work/records.json"
  digest=$(sed -n 's/.*"packageHash": "\([0-9a-f]*\)".*/\1/p' "$work/records.json" | head -n 1)
  url=$(sed -n 's/.*"packageUrl": "\([^"]*\)".*/\1/p' "$work/records.json" | head -n 1)
  archive_bytes=$(sed -n 's/.*"packageSize": \([0-9]*\).*/\1/p' "$work/records.json" | head -n 1)
  [[ -n $digest && -n $url && -n $archive_bytes ]] || fail "mirva-release printed no record"
  bundle_files=$(find "$app" -type f | wc -l)
  bundle_bytes=$(du -sb --apparent-size "$app" | cut -f 1)
  rm -rf "$work/source"
}

start_site() {
  "$build/share/mirva-installer/nginx/serve-release-site.sh" "$work/nginx" "127.0.0.1:$port" "$pki/server.pem" \
    "$pki/server.key" "$site" &
  service=$!
  for _ in $(seq 100); do
    kill -0 "$service" 2>/dev/null || fail "nginx did not start: see its error log"
    curl -s -o /dev/null "https://127.0.0.1:$port/" && return 0
    sleep 0.1
  done
  fail "nginx does not answer on port $port"
}

start_recorder() {
  mkdir -p -m 700 "$XDG_CACHE_HOME" "$cache"
  mkfifo "$work/recorder-ready"
  "$bin/exit-recorder" "$records" --deletions "$cache" >"$work/recorder-ready" &
  recorder=$!
  read -r _ <"$work/recorder-ready" || fail "exit-recorder did not start"
}

# Blocks until a line matching PATTERN is appended to the records after byte OFFSET; fails when
# the installer ends first or after SECONDS. tail -f follows the file through inotify.
wait_for_record() {
  local offset=$1 pattern=$2 seconds=$3
  grep -q -m 1 -E "$pattern" < <(timeout "$seconds" tail -c +"$((offset + 1))" --pid="$installer" -f "$records") ||
    fail "no record matching '$pattern' while the installer ran (at most $seconds s)"
}

records_size() {
  stat -c %s "$records"
}

microseconds() {
  echo "${EPOCHREALTIME/./}"
}

# Writes every dirty page back, so that no round pays for the previous round's writes.
settle() {
  sync
}

# One installation through the window, from Return to the deletion of the verified archive.
installer_round() {
  local round=$1 destination=$work/installer/Applications/mirva window offset t0 idle_rss idle_hwm
  rm -rf "$work/installer"
  mkdir -p "$work/installer"
  settle
  "$bin/mirva-installer" &
  installer=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name '^MIRVA 安装程序$' | head -n 1)
  [[ -n $window ]] || fail "the installer window did not appear"
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$destination"
  offset=$(records_size)
  idle_rss=$(sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$installer/status")
  idle_hwm=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$installer/status")
  t0=$(microseconds)
  xdotool key Return
  # The staging folder goes last, after "安装完成", or when the attempt fails.
  wait_for_record "$offset" '^deleted [0-9]+ [0-9A-F-]{36}$' 900
  local pid=$installer
  kill "$installer"
  wait "$installer" || fail "the installer ended with status $?"
  installer=""
  grep -q -E "^deleted [0-9]+ $digest\.zip$" <(tail -c +"$((offset + 1))" "$records") ||
    fail "round $round: the installation did not complete (no archive was removed)"
  local bundle=$destination/VelloaMIRVA.app
  "$tools/check-bundle-info" "$bundle" CFBundleShortVersionString "$version" || fail "the installed bundle is not $version"
  "$tools/codesign" --verify --deep --strict "$bundle" || fail "codesign rejects the installed bundle"
  echo "installer $round $pid $t0 $idle_rss $idle_hwm" >>"$runs"
}

# Starts "$@" in the background and waits for it, so that its process id is known; fails when it fails.
run_bare() {
  "$@" &
  last_pid=$!
  wait "$last_pid" || fail "$1 ended with status $?"
  pids+=("$last_pid")
}

# The same bytes through the usual tools: download, digest, unpack, copy into place.
bare_round() {
  local round=$1 bare=$work/bare pids=()
  rm -rf "$bare"
  mkdir -p "$bare/unpacked" "$bare/Applications/mirva"
  settle
  run_bare curl -sS --fail -o "$bare/VelloaMIRVA.zip" "$url"
  run_bare sha256sum "$bare/VelloaMIRVA.zip" >"$bare/digest"
  [[ $(cut -d ' ' -f 1 "$bare/digest") == "$digest" ]] || fail "sha256sum gives another digest"
  run_bare bsdtar -xf "$bare/VelloaMIRVA.zip" -C "$bare/unpacked"
  run_bare cp -a "$bare/unpacked/VelloaMIRVA.app" "$bare/Applications/mirva/"
  echo "bare $round ${pids[*]}" >>"$runs"
}

make_pki
echo "building the release: $files files, $size_mib MiB, signed and zipped by mirva-release..." >&2
publish_release
start_site
start_recorder
: >"$runs"
echo "release: $bundle_files files, $bundle_bytes bytes; archive $archive_bytes bytes; $rounds rounds," \
  "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
for round in $(seq "$rounds"); do
  # Each side goes first in every other round, so that neither always meets the other's leftovers.
  if ((round % 2)); then
    installer_round "$round"
    bare_round "$round"
  else
    bare_round "$round"
    installer_round "$round"
  fi
  echo "round $round done, load average $(cut -d ' ' -f 1-3 /proc/loadavg)" >&2
done
kill "$recorder"
wait "$recorder" || fail "exit-recorder failed"
recorder=""
echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
/usr/bin/python3 "$checkout/bench/end-to-end-report.py" "$records" "$runs" "$digest.zip"
