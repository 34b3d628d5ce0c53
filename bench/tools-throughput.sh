#!/bin/sh
# Sets the ditto and codesign stand-ins against the usual Linux tools on one bundle of 20,000
# files and 500 MiB read from the page cache: ditto -x -k against bsdtar -xf on the same zip,
# codesign --verify --deep --strict against find | xargs sha256sum on the same tree. Best wall
# time of several runs and throughput.
# Usage: bench/tools-throughput.sh [FILES] [SIZE_MIB] (default 20000 500). Builds an optimised
# tree in build-bench/ first.
set -eu
cd "$(dirname "$0")/.."

files=${1:-20000}
size_mib=${2:-500}
runs=5
folders=200
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRVA_BUILD_TESTS=OFF >/dev/null
cmake --build build-bench -j 2 --target ditto codesign >/dev/null
tools=$PWD/build-bench/lib/mirva-installer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
app=$work/source/VelloaMIRVA.app
per_folder=$((files / folders))
file_bytes=$((size_mib * 1048576 / files))
mkdir -p "$app/Contents/MacOS"
printf '<plist/>\n' >"$app/Contents/Info.plist"
printf '#!/bin/sh\nexit 0\n' >"$app/Contents/MacOS/VelloaMIRVA"
chmod 755 "$app/Contents/MacOS/VelloaMIRVA"
ln -s ../MacOS/VelloaMIRVA "$work/link"
for folder in $(seq "$folders"); do
  mkdir -p "$app/Contents/Resources/$folder"
  head -c "$((per_folder * file_bytes))" /dev/urandom | split -b "$file_bytes" -a 4 - "$app/Contents/Resources/$folder/part-"
done
mv "$work/link" "$app/Contents/Resources/VelloaMIRVA"
openssl genpkey -algorithm ed25519 -out "$work/key.pem"
"$tools/codesign" --sign "$work/key.pem" "$app"
bsdtar --format zip -cf "$work/app.zip" -C "$work/source" VelloaMIRVA.app
count=$(find "$app" -type f | wc -l)
bytes=$(du -sb --apparent-size "$app" | cut -f 1)
find "$app" -type f -print0 | xargs -0 cat >/dev/null # every tool reads from the page cache
cat "$work/app.zip" >/dev/null

# Runs "$@" $runs times after emptying $work/out each time and prints a table row from the
# fastest run; leaves its wall time in $seconds.
measure() {
  name=$1
  shift
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" && mkdir "$work/out"
    /usr/bin/time -f '%e' -o "$work/time" "$@" >/dev/null
    cat "$work/time"
  done | sort -n | head -n 1 >"$work/best"
  read -r seconds <"$work/best"
  awk -v name="$name" -v s="$seconds" -v bytes="$bytes" \
    'BEGIN { printf "%-40s %8.2f %10.0f\n", name, s, bytes / 1048576 / s }'
}

echo "bundle: $count files, $bytes bytes; zip: $(stat -c %s "$work/app.zip") bytes; best of $runs runs"
printf '%-40s %8s %10s\n' tool seconds "MiB/s"
measure "ditto -x -k" "$tools/ditto" -x -k "$work/app.zip" "$work/out"
ditto_seconds=$seconds
measure "bsdtar -xf" bsdtar -xf "$work/app.zip" -C "$work/out"
bsdtar_seconds=$seconds
measure "codesign --verify --deep --strict" "$tools/codesign" --verify --deep --strict "$app"
codesign_seconds=$seconds
measure "find | xargs -0 sha256sum" sh -c 'find "$1" -type f -print0 | xargs -0 sha256sum' sh "$app"
sha256sum_seconds=$seconds

echo
awk -v d="$ditto_seconds" -v b="$bsdtar_seconds" -v c="$codesign_seconds" -v s="$sha256sum_seconds" 'BEGIN {
  printf "ditto throughput / bsdtar: %.2f (target >= 0.9)\n", b / d
  printf "codesign --verify throughput / sha256sum pipeline: %.2f (target >= 1.0)\n", s / c
}'
