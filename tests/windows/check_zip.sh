#!/bin/sh
# cpack builds the Windows zip: exactly velmor.exe, README.txt, LICENSE.txt
# and NEWS.txt under one top folder, the program without its symbols, and
# still marked for NX, ASLR and high-entropy ASLR. The three texts have CR LF
# line ends and no other; LICENSE.txt and NEWS.txt are the project's LICENSE
# and NEWS.md; README.txt, the guide for the person who runs velmor, names
# this version, says how to run it from cmd and PowerShell, how to end the
# input, that every run empties velmor.txt, and shows what --help prints
# (the Windows run of tests/windows/cases/help checks the program's side).
# Made in a temporary directory, not in the build tree.
# Usage: check_zip.sh CPACK CMAKE OBJDUMP BUILD_DIR VERSION SOURCE_DIR
set -eu
cpack=$1
cmake=$2
objdump=$3
build=$4
version=$5
source=$6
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
expected="$top/LICENSE.txt
$top/NEWS.txt
$top/README.txt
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

cr=$(printf '\r')
for text in README.txt LICENSE.txt NEWS.txt; do
    file=$work/x/$top/$text
    # Lines (but for an empty last one) that do not end in CR, and CRs that
    # are not a line's last byte.
    bare=$(grep -c -v "$cr\$" "$file") || true
    [ "$bare" -eq 0 ] || fail "$text has $bare lines without CR LF"
    inner=$(tr -d '\n' <"$file" | tr -cd '\r' | wc -c)
    lines=$(wc -l <"$file")
    [ "$inner" -eq "$lines" ] || fail "$text has $inner CRs on $lines lines"
done
tr -d '\r' <"$work/x/$top/LICENSE.txt" | cmp -s - "$source/LICENSE" || fail "LICENSE.txt is not LICENSE"
tr -d '\r' <"$work/x/$top/NEWS.txt" | cmp -s - "$source/NEWS.md" || fail "NEWS.txt is not NEWS.md"

readme=$(tr -d '\r' <"$work/x/$top/README.txt")
for phrase in "velmor $version for Windows" "Running it from cmd" "Running it from PowerShell" ".\\velmor" \
              "Ctrl+Z, then Enter" "Every run empties velmor.txt first." "Where velmor.txt goes" \
              "velmor --version prints the line: velmor $version"; do
    printf '%s\n' "$readme" | grep -Fq -- "$phrase" || fail "README.txt does not say: $phrase"
done
# What --help prints, each line indented by four spaces.
expected_help=$(tr -d '\r' <"$source/tests/windows/cases/help.stdout" | sed 's/^\(.\)/    \1/')
case "$readme" in
*"$expected_help"*) ;;
*) fail "README.txt does not show what --help prints:" "$expected_help" ;;
esac
