#!/bin/sh
# Builds the libFuzzer targets with clang in BUILD_DIR and fuzzes each for a bounded time; any
# crash, leak or sanitizer report fails the run and leaves its input in BUILD_DIR.
# Usage: tests/fuzz/run.sh BUILD_DIR
set -eu
cd "$(dirname "$0")/../.."
tree=$1

# -O1 with line tables only, as the other sanitized trees: half the compile time, and reports still
# name file and line.
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" -DMIRVA_FUZZ=ON -DMIRVA_WERROR=ON -DMIRVA_BUILD_TESTS=OFF -DMIRVA_BUILD_BENCH=OFF -DMIRVA_BUILD_DEMO=OFF
cmake --build "$tree" -j "$(nproc)" --target release-answer-fuzzer ditto-extraction-fuzzer quoting-chain-fuzzer

# fuzz NAME SECONDS [CORPUS_FOLDER]...: the first corpus folder is the run's own, written to.
fuzz() {
  name=$1
  seconds=$2
  shift 2
  mkdir -p "$tree/corpus/$name"
  "$tree/bin/$name-fuzzer" -max_total_time="$seconds" -artifact_prefix="$tree/" \
    -dict="tests/fuzz/$name.dict" "$tree/corpus/$name" "$@"
}

# The release answer: decoding, choice and acceptance.
fuzz release-answer 30 tests/fuzz/corpus/release-answer

# The ditto extraction: nothing may ever be written outside its folder. Seeds are zips made here,
# a sound bundle and hostile ones (a "../" path, an absolute path, a file written through a link
# that points outside).
sample=$tree/ditto-sample
seeds=$tree/ditto-seeds
rm -rf "$sample" "$seeds" && mkdir -p "$sample/A.app/Contents/MacOS" "$seeds"
printf '#!/bin/sh\n' >"$sample/A.app/Contents/MacOS/A" && chmod 755 "$sample/A.app/Contents/MacOS/A"
ln -s MacOS/A "$sample/A.app/Contents/run"
ln -s /tmp/mirva-ditto-fuzz/outside "$sample/escape"
printf 'x' >"$sample/x"
bsdtar --format zip -cf "$seeds/bundle.zip" -C "$sample" A.app
bsdtar --format zip -P -s ',^A.app,../A.app,' -cf "$seeds/parent.zip" -C "$sample" A.app
bsdtar --format zip -P -s ',^A.app,/tmp/mirva-ditto-fuzz/outside/A.app,' -cf "$seeds/absolute.zip" -C "$sample" A.app
bsdtar --format zip -s ',^x$,escape/x,' -cf "$seeds/through-link.zip" -C "$sample" escape x
fuzz ditto-extraction 20 "$seeds"

# The quoting chain of the installation command: arbitrary words must come back whole from the
# command line that /bin/sh would receive.
fuzz quoting-chain 20
