#!/usr/bin/env bash
# Cross-builds DazaruHidCoreLib.dll and the test programs for 32-bit Windows and runs the test
# suite under wine through ctest. Usage: scripts/win32-test.sh [build dir] (default build-win32).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="$(mkdir -p "${1:-$ROOT/build-win32}" && cd "${1:-$ROOT/build-win32}" && pwd)"
JOBS="${JOBS:-$(nproc)}"

"$ROOT/scripts/win32-deps.sh" "$BUILD/deps"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/i686-w64-mingw32.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDZ_BUILD_BENCH=OFF -DDZ_BUILD_FUZZ=OFF >/dev/null
cmake --build "$BUILD" -j"$JOBS"
"$ROOT/scripts/win32-check-dll.sh" "$BUILD/DazaruHidCoreLib.dll"

# A fresh 32-bit prefix of this build's own; wine's helper processes must not outlive the run
# attached to ctest's pipes, so a persistent server is started first and stopped at the end.
# TZ: the local-time tests expect UTC, and wine takes its zone from it.
export TZ=UTC WINEARCH=win32 WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"
stop_wine() { wineserver -k >/dev/null 2>&1 || true; }
trap stop_wine EXIT
wineserver -p >/dev/null 2>&1
wineboot -i >/dev/null 2>&1

ctest --test-dir "$BUILD" -j"$JOBS" --output-on-failure --timeout 600
