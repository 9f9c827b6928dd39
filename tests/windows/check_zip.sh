#!/bin/sh
# cpack builds the Windows zip: exactly velmor.exe, README.txt, LICENSE.txt
# and NEWS.txt under one top folder, the program without its symbols, and
# still marked for NX, ASLR and high-entropy ASLR. The three texts have CR LF
# line ends and no other; LICENSE.txt is the project's LICENSE; NEWS.txt is
# plain text, ASCII or UTF-8 with a byte order mark, with every version of
# NEWS.md, every entry of NEWS.md's that concerns velmor.exe (without its
# Markdown) and none of those that start with "Linux:", "Linux and macOS:"
# or "Building:"; README.txt, the guide for the person who runs velmor, names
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
news=$work/x/$top/NEWS.txt
bom=$(printf '\357\273\277')
if LC_ALL=C grep -q '[^ -~'"$cr"']' "$news"; then
    [ "$(head -c 3 "$news")" = "$bom" ] || fail "NEWS.txt is not ASCII and has no UTF-8 byte order mark"
fi
if grep -n -e '`' -e '^#' -e 'project()' -e 'cmake/deb' -e 'cpack' "$news"; then
    fail "NEWS.txt keeps Markdown or words about the sources (lines above)"
fi
# The text of each entry of NEWS.md on one line, as a Windows user reads it,
# with a mark in front for one that velmor.exe has no part in.
entries() {
    awk '/^## / { print ""; print "velmor " substr($0, 4); next }
         /^- / { print ""; printf "%s", substr($0, 3); next }
         /^  / { printf " %s", $0; next }
         { print "" }
         END { print "" }' "$source/NEWS.md" | tr -d '`' | tr -s ' ' |
        sed -E -e 's/^(Linux|Linux and macOS|Building): /-&/' -e 's/^Windows: //'
}
flat=$(tr -d '\r' <"$news" | tr '\n' ' ' | tr -s ' ')
entries | while IFS= read -r entry; do
    [ -n "$entry" ] || continue
    case $entry in
    -*) case $flat in *"${entry#-}"*) fail "NEWS.txt has an entry for the sources: ${entry#-}" ;; esac ;;
    *)  first=$(printf '%s' "$entry" | cut -c1 | tr '[:lower:]' '[:upper:]')
        rest=$(printf '%s' "$entry" | cut -c2-)
        case $flat in
        *"$entry"* | *"$first$rest"*) ;;
        *) fail "NEWS.txt lacks: $entry" ;;
        esac ;;
    esac
done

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
