#!/bin/sh
# Builds the installer and runs the whole test suite once, under AddressSanitizer and
# UndefinedBehaviorSanitizer with warnings as errors; checks the Debian package of a plain build
# of the shipped programs; then fuzzes for a bounded time.
# With --threads it runs the suite under ThreadSanitizer instead (before calling a threading or
# process change done); CI leaves that run out to stay well within its time.
set -eu
cd "$(dirname "$0")/.."
started=$(date +%s)
# Marks the start of a stage with the time taken so far, so that each run's log shows where its
# time goes.
stage() {
  echo "== $1, after $(($(date +%s) - started)) s"
}

stage "packages"
./scripts/install-dependencies.sh

jobs=$(nproc)

build() {
  tree=$1
  shift
  stage "build $tree"
  cmake -S . -B "$tree" -G Ninja -DMIRVA_WERROR=ON "$@"
  cmake --build "$tree" -j "$jobs"
}

# The sanitized trees: -O1 with line tables only (-g1) compiles in half the time of -O2 -g, and
# sanitizer reports still name file and line; LLVM's linker links their many test programs in
# half the time of the default one.
sanitized_type=-DCMAKE_BUILD_TYPE=RelWithDebInfo
sanitized_flags="-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG"
sanitized_linker=-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld

if [ "${1:-}" = "--threads" ]; then
  build build/tsan "$sanitized_type" "$sanitized_flags" "$sanitized_linker" -DMIRVA_TSAN=ON -DMIRVA_BUILD_BENCH=OFF -DMIRVA_BUILD_DEMO=OFF
  stage "tests in build/tsan"
  ctest --test-dir build/tsan --output-on-failure -j "$jobs"
  stage "done"
  exit
fi

# What ships, built as a release is (optimised, no debug information, no sanitizer), with the
# benchmarks so that they keep building; the suite checks its package. -O2, not -O3: GCC 12 at -O3
# warns of overlapping copies inside libstdc++'s string concatenation, wrongly, and -Werror stops.
# A tree that ships must name its release service; this one is checked, not shipped, and names the
# demo's.
build build/package -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
  -DMIRVA_BUILD_TESTS=OFF -DMIRVA_BUILD_DEMO=OFF -DMIRVA_RELEASE_SERVICE_BASE_URL=https://127.0.0.1:8443
build build/asan "$sanitized_type" "$sanitized_flags" "$sanitized_linker" -DMIRVA_ASAN=ON -DMIRVA_BUILD_BENCH=OFF -DMIRVA_PACKAGE_BUILD_DIR="$PWD/build/package"
stage "tests in build/asan"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

stage "fuzzing"
./tests/fuzz/run.sh build/fuzz
stage "done"
