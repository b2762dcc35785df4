#!/usr/bin/env bash
# The layer check against a planted tree: each crossing alone makes it fail, naming the file;
# what is allowed passes. Usage: layer_check_test.sh path/to/layer-check.sh
set -uo pipefail
check=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# file | line | refused (1) or allowed (0)
cases=(
  'engine/a.cpp|#include "api/base_device.h"|1'
  'mmi/a.h|  #  include "api/api_info.h"|1'
  'keyboard_mouse/a.cpp|#include "../api/x.h"|1'
  'libLinker/host/a.cpp|#include "api/sdk_manager.h"|1'
  'tests/sim/a.cpp|#include "engine/vove_packet.h"|1'
  'tests/sim/b.h|#include "relay_fota/x.h"|1'
  'engine/b.cpp|#include <unistd.h>|1'
  'api/a.cpp|#include <sys/stat.h>|1'
  'include/a.h|#include <windows.h>|1'
  'custom/a.cpp|#include <pthread.h>|1'
  'lea/a.cpp|#if defined(_WIN32)|1'
  'audio/a.c|#ifdef __linux__|1'
  'fota/a.cpp|#include <hidapi.h>|1'
  'libLinker/transport/a.cpp|#include "hidapi/hidapi.h"|1'
  'libLinker/physical/hid_controller.cpp|#include <hidapi.h>|0'
  'platform/linux/a.cpp|#include <unistd.h>|0'
  'platform/a.h|#ifdef _WIN32|0'
  'api/b.cpp|#include "engine/api_record.h"|0'
  'tests/sim/c.cpp|#include "libLinker/host/general_host.h"|0'
  'engine/c.cpp|// works on _WIN32 and __linux__ alike, without <windows.h>|0'
)

plant() {
  rm -rf "${root:?}"/*
  mkdir -p "$root/$(dirname "$1")"
  printf '%s\n' "$2" >"$root/$1"
}

failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r file line refused <<<"$c"
  plant "$file" "$line"
  out=$("$check" "$root" 2>&1)
  rc=$?
  if [ "$refused" = 1 ] && { [ $rc -ne 1 ] || ! grep -q "$file:1:" <<<"$out"; }; then
    echo "not refused: $file: $line (exit $rc)"; failures=$((failures + 1))
  elif [ "$refused" = 0 ] && [ $rc -ne 0 ]; then
    echo "refused: $file: $line"; echo "$out"; failures=$((failures + 1))
  fi
done

# The real tree passes.
if ! "$check"; then echo "the project itself fails the layer check"; failures=$((failures + 1)); fi

[ $failures -eq 0 ] && echo "layer check: ${#cases[@]} cases"
exit $((failures != 0))
