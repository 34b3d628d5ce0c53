#!/bin/sh
# Sets the installer's verification against `openssl dgst -sha256` and `sha256sum` on one file
# read from the page cache: best wall time of several runs, throughput and peak resident memory.
# Usage: bench/verify-throughput.sh [SIZE_MIB] (default 1024). Builds an optimised tree in
# build-bench/ first.
set -eu
cd "$(dirname "$0")/.."

size_mib=${1:-1024}
runs=5
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVA_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j 2 --target verify-benchmark >/dev/null
benchmark=$PWD/build-bench/bin/verify-benchmark

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/archive.zip
head -c "$((size_mib * 1048576))" /dev/urandom >"$file"
size=$(stat -c %s "$file")
cat "$file" >/dev/null # every tool reads from the page cache
digest=$(sha256sum "$file" | cut -d ' ' -f 1)

# Runs the command $runs times and prints a table row from the fastest run; leaves its wall time
# in $seconds.
measure() {
  name=$1
  shift
  for _ in $(seq "$runs"); do
    /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null
    cat "$work/time"
  done | sort -n | head -n 1 >"$work/best"
  read -r seconds peak_kib <"$work/best"
  awk -v name="$name" -v s="$seconds" -v kib="$peak_kib" -v bytes="$size" \
    'BEGIN { printf "%-22s %8.2f %10.0f %14d\n", name, s, bytes / 1048576 / s, kib }'
}

echo "file: $size bytes, best of $runs runs"
printf '%-22s %8s %10s %14s\n' tool seconds "MiB/s" "peak RSS KiB"
measure "verify" "$benchmark" "$file" "$size" "$digest"
verify_seconds=$seconds
measure "openssl dgst -sha256" openssl dgst -sha256 "$file"
openssl_seconds=$seconds
measure "sha256sum" sha256sum "$file"

# Prints how far verify's peak resident memory rose above the program's idle size.
memory_above_idle() {
  "$benchmark" "$@" | awk '/^idle_kib/ { idle = $2 } /^peak_kib/ { peak = $2 }
    END { printf "%d KiB (idle %d, peak %d; target <= 4096)\n", peak - idle, idle, peak }'
}

echo
awk -v v="$verify_seconds" -v o="$openssl_seconds" \
  'BEGIN { printf "verify throughput / openssl: %.3f (target >= 0.9)\n", o / v }'
echo "verify peak RSS above idle, $size_mib MiB file: $(memory_above_idle "$file" "$size" "$digest")"
head -c 1048576 "$file" >"$work/small.zip"
echo "verify peak RSS above idle, 1 MiB file: $(memory_above_idle "$work/small.zip" 1048576 \
  "$(sha256sum "$work/small.zip" | cut -d ' ' -f 1)")"
