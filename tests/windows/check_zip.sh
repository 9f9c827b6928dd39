#!/bin/sh
# cpack builds the Windows zip: exactly velmor.exe, README.md, LICENSE and
# NEWS.md under one top folder, the program without its symbols, and still
# marked for NX, ASLR and high-entropy ASLR. Made in a temporary directory,
# not in the build tree.
# Usage: check_zip.sh CPACK CMAKE OBJDUMP BUILD_DIR VERSION
set -eu
cpack=$1
cmake=$2
objdump=$3
build=$4
version=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    printf '%s\n' "$@"
    exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -G ZIP -B "$work" >"$work/log" 2>&1 || fail "$(cat "$work/log")"
top="velmor-$version-win64"
zip=$work/$top.zip
[ -f "$zip" ] || fail "cpack made no $top.zip:" "$(ls "$work")"
listing=$(cd "$work" && "$cmake" -E tar tf "$zip" | LC_ALL=C sort)
expected="$top/LICENSE
$top/NEWS.md
$top/README.md
$top/velmor.exe"
[ "$listing" = "$expected" ] || fail "$top.zip holds:" "$listing" "expected:" "$expected"

mkdir "$work/x"
(cd "$work/x" && "$cmake" -E tar xf "$zip")
exe=$work/x/$top/velmor.exe
symbols=$("$objdump" -t "$exe")
if printf '%s\n' "$symbols" | grep -q 'SYMBOL TABLE'; then
    [ "$(printf '%s\n' "$symbols" | grep -c '^\[')" -eq 0 ] || fail "velmor.exe in the zip is not stripped"
fi
if "$objdump" -h "$exe" | grep -q '\.debug'; then
    fail "velmor.exe in the zip has debug sections:" "$("$objdump" -h "$exe" | grep '\.debug')"
fi
flags=$("$objdump" -p "$exe" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p')
for flag in NX_COMPAT DYNAMIC_BASE HIGH_ENTROPY_VA; do
    printf '%s\n' "$flags" | grep -q "$flag" || fail "velmor.exe is not marked $flag:" "$flags"
done
