#!/usr/bin/env bash
# Installs a build into a temporary prefix and builds the consumer program of tests/install
# against the installed tree twice, through pkg-config and through find_package, and runs it.
# Usage: scripts/install-check.sh BUILD_DIR
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${1:?usage: scripts/install-check.sh BUILD_DIR}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
PREFIX="$WORK/prefix"

cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
libdir="$(dirname "$(find "$PREFIX" -name 'DazaruHidCoreLib.pc' -print -quit)")/.."

echo "== consumer through pkg-config"
flags="$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs DazaruHidCoreLib)"
# shellcheck disable=SC2086 # the flags are words
cc -std=c11 -Wall -Werror -o "$WORK/consumer_pc" "$ROOT/tests/install/consumer.c" $flags
LD_LIBRARY_PATH="$libdir" "$WORK/consumer_pc"

echo "== consumer through find_package"
cmake -S "$ROOT/tests/install" -B "$WORK/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$PREFIX" >/dev/null
cmake --build "$WORK/consumer" >/dev/null
"$WORK/consumer/consumer"
