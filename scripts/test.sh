#!/bin/sh
# Builds the installer and runs the whole test suite: once plain (warnings as errors), once
# under AddressSanitizer and UndefinedBehaviorSanitizer, then a bounded fuzzing run.
# With --threads it runs the suite under ThreadSanitizer instead (before calling a threading or
# process change done); CI leaves that run out to stay well within its time.
set -eu
cd "$(dirname "$0")/.."
./scripts/install-dependencies.sh

jobs=$(nproc)

run_suite() {
  build=$1
  shift
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRVA_WERROR=ON "$@"
  cmake --build "$build" -j "$jobs"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
}

if [ "${1:-}" = "--threads" ]; then
  run_suite build/tsan -DMIRVA_TSAN=ON -DMIRVA_BUILD_BENCH=OFF -DMIRVA_BUILD_DEMO=OFF
  exit
fi

run_suite build/plain
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite build/asan -DMIRVA_ASAN=ON -DMIRVA_BUILD_BENCH=OFF -DMIRVA_BUILD_DEMO=OFF

# The fuzz targets need clang (libFuzzer). A bounded run after the suites must find no crash.
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DMIRVA_FUZZ=ON -DMIRVA_WERROR=ON -DMIRVA_BUILD_TESTS=OFF -DMIRVA_BUILD_BENCH=OFF -DMIRVA_BUILD_DEMO=OFF
cmake --build build/fuzz -j "$jobs" --target release-answer-fuzzer ditto-extraction-fuzzer quoting-chain-fuzzer
mkdir -p build/fuzz/corpus/release-answer
build/fuzz/bin/release-answer-fuzzer -max_total_time=30 -artifact_prefix=build/fuzz/ \
  -dict=tests/fuzz/release-answer.dict build/fuzz/corpus/release-answer tests/fuzz/corpus/release-answer

# The ditto extraction: seeds are zips made here, a sound bundle and hostile ones (a "../" path,
# an absolute path, a file written through a link that points outside).
tree=build/fuzz/ditto-tree
seeds=build/fuzz/corpus/ditto-seeds
rm -rf "$tree" "$seeds" && mkdir -p "$tree/A.app/Contents/MacOS" "$seeds" build/fuzz/corpus/ditto
printf '#!/bin/sh\n' >"$tree/A.app/Contents/MacOS/A" && chmod 755 "$tree/A.app/Contents/MacOS/A"
ln -s MacOS/A "$tree/A.app/Contents/run"
ln -s /tmp/mirva-ditto-fuzz/outside "$tree/escape"
printf 'x' >"$tree/x"
bsdtar --format zip -cf "$seeds/bundle.zip" -C "$tree" A.app
bsdtar --format zip -P -s ',^A.app,../A.app,' -cf "$seeds/parent.zip" -C "$tree" A.app
bsdtar --format zip -P -s ',^A.app,/tmp/mirva-ditto-fuzz/outside/A.app,' -cf "$seeds/absolute.zip" -C "$tree" A.app
bsdtar --format zip -s ',^x$,escape/x,' -cf "$seeds/through-link.zip" -C "$tree" escape x
build/fuzz/bin/ditto-extraction-fuzzer -max_total_time=20 -artifact_prefix=build/fuzz/ -dict=tests/fuzz/ditto.dict \
  build/fuzz/corpus/ditto "$seeds"

# The quoting chain of the installation command: arbitrary words must come back whole from the
# command line that /bin/sh would receive.
mkdir -p build/fuzz/corpus/quoting-chain
build/fuzz/bin/quoting-chain-fuzzer -max_total_time=20 -artifact_prefix=build/fuzz/ -dict=tests/fuzz/quoting-chain.dict \
  build/fuzz/corpus/quoting-chain
