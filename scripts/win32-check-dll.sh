#!/usr/bin/env bash
# Checks the cross-built DLL: it exports exactly the names of cmake/DazaruHidCoreLib.def, none
# decorated with @N, and imports only Windows system DLLs.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
DLL="${1:?usage: win32-check-dll.sh path/to/DazaruHidCoreLib.dll}"
OBJDUMP="${OBJDUMP:-i686-w64-mingw32-objdump}"

dump="$("$OBJDUMP" -p "$DLL")"
exports="$(awk '/\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^[ \t]*\[/ {print $NF; next} t {t=0}' <<<"$dump" | sort)"
wanted="$(awk 'f && NF && $1 !~ /^;/ {print $1} /^EXPORTS/ {f=1}' "$ROOT/cmake/DazaruHidCoreLib.def" | sort)"
imports="$(awk '/DLL Name:/ {print tolower($3)}' <<<"$dump" | sort -u)"
fail=0
if [ "$exports" != "$wanted" ]; then
    echo "exports differ from the .def file:"; diff <(echo "$wanted") <(echo "$exports") || true; fail=1
fi
if grep -q '@' <<<"$exports"; then echo "decorated exports:"; grep '@' <<<"$exports"; fail=1; fi
system='^(kernel32|user32|advapi32|msvcrt|hid|setupapi|winmm|dbghelp|ws2_32|ole32|shell32|cfgmgr32|bcrypt|ntdll)\.dll$'
while read -r dll; do
    [ -z "$dll" ] && continue
    [[ "$dll" =~ $system ]] || { echo "imports a non-system DLL: $dll"; fail=1; }
done <<<"$imports"
echo "DLL exports: $(echo $exports)"
echo "DLL imports: $(echo $imports)"
exit $fail
