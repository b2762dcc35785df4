#!/usr/bin/env bash
# Runs the plain and the ThreadSanitizer suites N times in a row on a loaded machine (more
# parallel ctest jobs than cores) and lists every test that failed even once, with the run it
# failed in. A test that passes only on a quiet machine shows up here. By hand only:
#   scripts/stress-test.sh N
# STRESS_JOBS sets the parallel jobs (default twice the cores); builds go to build/plain and
# build/tsan as in ./test.sh (BUILD_JOBS, default 6, for the build itself). Exits 1 when any
# test failed.
set -euo pipefail
cd "$(dirname "$0")/.."

ROUNDS=${1:?usage: scripts/stress-test.sh N}
JOBS=${STRESS_JOBS:-$(( $(nproc) * 2 ))}
BUILD_JOBS=${BUILD_JOBS:-6}
LOGS=build/stress
rm -rf "$LOGS"
mkdir -p "$LOGS"

build() {
  local name=$1; shift
  cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
  cmake --build "build/$name" -j"$BUILD_JOBS" >/dev/null
}
build plain -DCMAKE_BUILD_TYPE=RelWithDebInfo
build tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDZ_SANITIZE=thread -DDZ_BUILD_BENCH=OFF

failures="$LOGS/failures.txt"
: >"$failures"
for round in $(seq 1 "$ROUNDS"); do
  for suite in plain tsan; do
    log="$LOGS/$suite-$round.log"
    status=0
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
      ctest --test-dir "build/$suite" -j"$JOBS" --output-on-failure --timeout 600 >"$log" 2>&1 || status=$?
    failed="build/$suite/Testing/Temporary/LastTestsFailed.log"
    if [ "$status" -ne 0 ] && [ -s "$failed" ]; then
      # Lines are "number:name".
      cut -d: -f2- "$failed" | sed "s/^/$suite round $round: /" | tee -a "$failures"
    elif [ "$status" -ne 0 ]; then
      echo "$suite round $round: ctest failed without a failed test (see $log)" | tee -a "$failures"
    else
      rm -f "$log"
    fi
  done
  echo "round $round of $ROUNDS done"
done

if [ -s "$failures" ]; then
  echo
  echo "Tests that failed at least once (runs: times failed):"
  sed -E 's/^([a-z]+) round [0-9]+: /\1 /' "$failures" | sort | uniq -c | sort -rn
  echo "Logs of the failed runs: $LOGS"
  exit 1
fi
echo "No test failed in $ROUNDS rounds of the plain and ThreadSanitizer suites."
