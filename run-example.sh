#!/usr/bin/env bash
# Builds the host program against a simulated earbud pair and runs it. Arguments go to the
# program (for example --log-level 2). Installs missing packages first.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/example -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDZ_BUILD_BENCH=OFF >/dev/null
cmake --build build/example -j"$(nproc)" --target dazaru_host_sim dazaru_host
exec build/example/examples/dazaru_host_sim "$@"
