#!/usr/bin/env bash
# Checks the layers, builds the library three ways (plain, AddressSanitizer+UBSan,
# ThreadSanitizer), runs the whole test suite under each, and runs the fuzz targets for a
# bounded time.
set -euo pipefail
cd "$(dirname "$0")"
# Includes and platform tests that cross a layer fail the run before anything is built.
scripts/layer-check.sh
scripts/install-deps.sh

JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-30}

build() {
  local name=$1; shift
  cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
  cmake --build "build/$name" -j"$JOBS"
}
run_tests() {
  ctest --test-dir "build/$1" -j"$JOBS" --output-on-failure --timeout 600
}

build plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_tests plain
# The installed tree: a C program builds against it through pkg-config and find_package.
scripts/install-check.sh build/plain

build fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDZ_BUILD_FUZZ=ON -DDZ_BUILD_TESTS=OFF -DDZ_BUILD_BENCH=OFF
for f in build/fuzz/fuzz/*_fuzz; do
  [ -x "$f" ] || continue
  echo "== fuzzing $(basename "$f") for ${FUZZ_SECONDS}s"
  "$f" -max_total_time="$FUZZ_SECONDS" -print_final_stats=0 -artifact_prefix=build/fuzz/ 2>&1 | tail -n 3
  [ "${PIPESTATUS[0]}" -eq 0 ] || { echo "fuzz target $f failed"; exit 1; }
done

build asan -DCMAKE_BUILD_TYPE=Debug -DDZ_SANITIZE="address;undefined" -DDZ_BUILD_BENCH=OFF
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 run_tests asan

build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDZ_SANITIZE=thread -DDZ_BUILD_BENCH=OFF
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_tests tsan

# The specified target: the 32-bit Windows DLL, cross-built, its tests run under wine.
# DZ_SKIP_WIN32=1 leaves it out of a quick local run.
if [ "${DZ_SKIP_WIN32:-0}" != 1 ]; then
  scripts/win32-test.sh build/win32
fi
