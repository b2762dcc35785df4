#!/usr/bin/env bash
# The layer check against a planted tree: each crossing alone makes it fail, naming the file;
# what is allowed passes. Usage: layer_check_test.sh path/to/layer-check.sh
set -uo pipefail
check=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# file | line | refused (1) or allowed (0) [| a second file | its line]
cases=(
  'engine/d.cpp|#include "custom/custom_api.h"|1'
  'engine/e.h|#include "../relay_fota/x.h"|1'
  'mmi/b.h|#include "audio/x.h"|1|audio/c.cpp|#include "mmi/y.h"'
  'fota/b.cpp|#include "lea/x.h"|0|relay_fota/c.cpp|#include "fota/y.h"'
  'relay_fota/d.cpp|#include "fota/x.h"|0|fota/e.cpp|#include "engine/y.h"'
  'mmi/c.cpp|#include "engine/nv_cmds.h"|0'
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
  while [ $# -ge 2 ]; do
    [ -n "$1" ] || break
    mkdir -p "$root/$(dirname "$1")"
    printf '%s\n' "$2" >"$root/$1"
    shift 2
  done
}

failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r file line refused file2 line2 <<<"$c"
  plant "$file" "$line" "$file2" "$line2"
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
