#!/usr/bin/env bash
# Fails when an include or a platform test crosses a layer:
# - the engine, the link layer or a feature folder includes api/;
# - the engine includes a feature folder, or two feature folders include each other;
# - the simulator includes a header of the engine or of a feature folder (it answers from the
#   byte layouts, never from the library's packet code);
# - library code outside platform/ includes an OS header or tests _WIN32/__linux__;
# - hidapi.h is included anywhere but the HID controller.
# Usage: scripts/layer-check.sh [project root]
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2

FEATURES=(fota relay_fota mmi audio lea custom keyboard_mouse)
LIBRARY=(libLinker engine api include "${FEATURES[@]}")

failed=0
# Prints the matching lines of the existing directories under the rule's heading.
check() {
  local rule=$1 pattern=$2; shift 2
  local dirs=() d
  for d in "$@"; do [ -d "$d" ] && dirs+=("$d"); done
  [ ${#dirs[@]} -eq 0 ] && return
  local hits
  hits=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' "$pattern" "${dirs[@]}")
  [ -n "$hits" ] || return
  echo "layer check: $rule" >&2
  echo "$hits" | sed 's/^/  /' >&2
  failed=1
}

INCLUDE='^[[:space:]]*#[[:space:]]*include[[:space:]]*'
check "engine, link layer and feature folders do not include api/" \
  "$INCLUDE\"(\\.\\./)*api/" engine libLinker "${FEATURES[@]}"
FEATURE_ALT=$(IFS='|'; echo "${FEATURES[*]}")
check "the engine includes no feature folder" \
  "$INCLUDE\"(\\.\\./)*($FEATURE_ALT)/" engine
# Each pair once: both directions' lines when each folder includes the other.
for ((i = 0; i < ${#FEATURES[@]}; i++)); do
  for ((j = i + 1; j < ${#FEATURES[@]}; j++)); do
    a=${FEATURES[i]} b=${FEATURES[j]}
    [ -d "$a" ] && [ -d "$b" ] || continue
    ab=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' "$INCLUDE\"(\\.\\./)*$b/" "$a")
    ba=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' "$INCLUDE\"(\\.\\./)*$a/" "$b")
    if [ -n "$ab" ] && [ -n "$ba" ]; then
      echo "layer check: $a and $b include each other (one of them must not reach the other)" >&2
      printf '%s\n%s\n' "$ab" "$ba" | sed 's/^/  /' >&2
      failed=1
    fi
  done
done
check "the simulator includes no engine or feature header" \
  "$INCLUDE\"(\\.\\./)*(engine|mmi|fota|relay_fota|audio|lea|custom|keyboard_mouse)/" tests/sim
check "OS headers only in platform/" \
  "$INCLUDE<(windows\\.h|unistd\\.h|termios\\.h|fcntl\\.h|sys/|pthread\\.h|signal\\.h)" "${LIBRARY[@]}"
check "no _WIN32 or __linux__ outside platform/" \
  '^[[:space:]]*#[[:space:]]*(if|ifdef|ifndef|elif)\b.*\b(_WIN32|__linux__)\b' "${LIBRARY[@]}"

hidapi=$(grep -rnE --include='*.h' --include='*.hpp' --include='*.c' --include='*.cpp' \
  "$INCLUDE[<\"]([^>\"]*/)?hidapi\\.h[>\"]" "${LIBRARY[@]}" 2>/dev/null |
  grep -v '^libLinker/physical/hid_controller\.cpp:')
if [ -n "$hidapi" ]; then
  echo "layer check: hidapi.h only in libLinker/physical/hid_controller.cpp" >&2
  echo "$hidapi" | sed 's/^/  /' >&2
  failed=1
fi

exit $failed
