#!/bin/sh
# `cmake --install` into a fresh prefix puts exactly the program, its
# compressed manual page, the license, README.md and NEWS.md there, in the
# GNU layout; Debian's copyright file and changelog only go into the .deb,
# by the component "debian", which is checked here too.
# The compressed files hold the sources byte for byte, and their gzip
# headers carry no file name and no time stamp (gzip -n), so that a build
# gives the same package bytes every time; the copyright file carries
# LICENSE word for word.
# Usage: check_install.sh CMAKE BUILD_DIR SOURCE_DIR
set -eu
cmake=$1
build=$2
source=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1 || {
    cat "$work/log"
    exit 1
}
installed=$(cd "$work/prefix" && find . -type f | LC_ALL=C sort)
expected='./bin/velmor
./share/doc/velmor/LICENSE
./share/doc/velmor/NEWS.md
./share/doc/velmor/README.md
./share/man/man1/velmor.1.gz'
if [ "$installed" != "$expected" ]; then
    printf 'installed files:\n%s\nexpected:\n%s\n' "$installed" "$expected"
    exit 1
fi
test -x "$work/prefix/bin/velmor" || { echo "bin/velmor is not executable"; exit 1; }
"$cmake" --install "$build" --prefix "$work/prefix" --component debian >"$work/log" 2>&1 || {
    cat "$work/log"
    exit 1
}

fail() {
    printf '%s\n' "$@"
    exit 1
}
doc=$work/prefix/share/doc/velmor
for pair in "share/man/man1/velmor.1.gz docs/velmor.1" "share/doc/velmor/changelog.gz cmake/deb/changelog"; do
    set -- $pair
    # Magic, method, flags (no name, no comment), four bytes of time stamp.
    header=$(od -An -tx1 -N8 "$work/prefix/$1" | tr -d ' \n')
    [ "$header" = 1f8b080000000000 ] || fail "$1: gzip header $header, want 1f8b080000000000 (gzip -n)"
    gzip -dc "$work/prefix/$1" | cmp -s - "$source/$2" || fail "$1 does not hold $2"
done
for file in LICENSE README.md NEWS.md; do
    cmp -s "$doc/$file" "$source/$file" || fail "share/doc/velmor/$file is not $file"
done
# The license paragraph of the copyright file: one space in front of each
# line, " ." for an empty one.
sed -n '/^License: Expat$/,$p' "$doc/copyright" | sed '1d; s/^ //; s/^\.$//' | cmp -s - "$source/LICENSE" ||
    fail "the copyright file does not carry LICENSE:" "$(cat "$doc/copyright")"
