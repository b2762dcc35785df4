#!/usr/bin/env bash
# Installs what the Windows cross build and its wine test run need, and unpacks Debian's hidapi
# source package into the directory given as $1 (default: build-win32/deps).
# Safe to run again: every step is skipped when its result is already there.
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DEPS="${1:-$ROOT/build-win32/deps}"
export DEBIAN_FRONTEND=noninteractive

need_update=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
    need_update=1
fi

# A deb-src entry for the release the machine runs, so apt-get source finds hidapi. It takes the
# mirror of the machine's own binary entry for that release.
codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
src_list=/etc/apt/sources.list.d/dazaru-deb-src.sources
if [ -n "$codename" ] && ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    uri="" keyring=""
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        # The stanza whose Suites name the release itself (not -updates or -security only).
        read -r uri keyring < <(awk -v rel="$codename" '
            /^[[:space:]]*$/ { if (t ~ /deb/ && s) { print u, k; exit } t=""; u=""; k=""; s=0; next }
            /^Types:/ { t=$0 }
            /^URIs:/ { u=$2 }
            /^Signed-By:/ { k=$2 }
            /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == rel) s=1 }
            END { if (t ~ /deb/ && s) print u, k }' "$f") || true
        [ -n "$uri" ] && break
    done
    if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
        uri="$(awk -v rel="$codename" '$1 == "deb" && $3 == rel { print $2; exit }' /etc/apt/sources.list)"
    fi
    if [ -z "$uri" ]; then
        echo "no binary package source for $codename found to take the source entry from" >&2
        exit 1
    fi
    {
        echo "Types: deb-src"
        echo "URIs: $uri"
        echo "Suites: $codename"
        echo "Components: main"
        [ -n "$keyring" ] && echo "Signed-By: $keyring"
    } >"$src_list"
    need_update=1
fi

packages=(g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix mingw-w64-i686-dev wine wine32:i386 dpkg-dev
          cmake ninja-build googletest)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -gt 0 ] || [ "$need_update" = 1 ]; then
    apt-get update -qq
fi
if [ "${#missing[@]}" -gt 0 ]; then
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# hidapi's source, unpacked once; the build compiles its Windows backend.
if ! ls -d "$DEPS"/hidapi-*/windows >/dev/null 2>&1; then
    mkdir -p "$DEPS"
    (cd "$DEPS" && apt-get source -qq hidapi >/dev/null)
fi
src="$(ls -d "$DEPS"/hidapi-*/ | head -n1)"
test -f "$src/windows/hid.c"
echo "hidapi source: ${src%/}"
