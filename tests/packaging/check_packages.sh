#!/bin/sh
# cpack builds the .deb and the .tar.gz from the build tree; the .deb installs
# /usr/bin/velmor, its compressed manual page, the copyright file and the
# changelog, names the libraries it needs and its maintainer with an
# address, and keeps the license in the copyright file only; its version,
# the changelog's top entry and the manual page inside it all say VERSION.
# The archive holds the program, the manual page, LICENSE, README.md and
# NEWS.md under one top folder, and not Debian's own files. The packages are
# made in a temporary directory, not in the build tree.
# Usage: check_packages.sh CPACK BUILD_DIR VERSION
set -eu
cpack=$1
build=$2
version=$3
for tool in dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (Debian packages dpkg-dev and file)"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
    printf '%s\n' "$@"
    exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -G 'DEB;TGZ' -B "$work" >"$work/log" 2>&1 || fail "$(cat "$work/log")"

deb=$(ls "$work"/*.deb 2>/dev/null) || fail "cpack made no .deb:" "$(ls "$work")"
contents=$(dpkg-deb -c "$deb")
printf '%s\n' "$contents" | grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/velmor$' ||
    fail "$deb has no executable ./usr/bin/velmor:" "$contents"
for file in usr/share/man/man1/velmor.1.gz usr/share/doc/velmor/copyright usr/share/doc/velmor/changelog.gz; do
    printf '%s\n' "$contents" | grep -Eq "^-rw-r--r-- root/root .* \./$file\$" ||
        fail "$deb has no ./$file:" "$contents"
done
files=$(printf '%s\n' "$contents" | grep -c '^-') || true
[ "$files" -eq 4 ] || fail "$deb holds $files files, want 4:" "$contents"
dpkg-deb -f "$deb" Maintainer | grep -Eq '^[^<>]*[^ <>] <[^ <>@]+@[^ <>@]+>$' ||
    fail "$deb Maintainer field is not a name and an address:" "$(dpkg-deb -f "$deb" Maintainer)"
[ "$(dpkg-deb -f "$deb" Package Version)" = "Package: velmor
Version: $version" ] || fail "$deb control fields:" "$(dpkg-deb -f "$deb")"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "$deb does not depend on libc6:" "$(dpkg-deb -f "$deb")"
case "$deb" in
*/velmor_${version}_*.deb) ;;
*) fail "$deb is not named for version $version" ;;
esac
dpkg-deb -x "$deb" "$work/deb"
top_entry=$(gzip -dc "$work/deb/usr/share/doc/velmor/changelog.gz" | head -n 1)
[ "$top_entry" = "velmor ($version) unstable; urgency=medium" ] ||
    fail "the changelog in $deb starts with '$top_entry', not version $version"
th=$(gzip -dc "$work/deb/usr/share/man/man1/velmor.1.gz" | grep '^\.TH ')
case "$th" in
*"\"velmor $version\""*) ;;
*) fail "the manual page in $deb has '$th', not version $version" ;;
esac

top="velmor-$version-Linux"
listing=$(tar -tzf "$work/$top.tar.gz" | LC_ALL=C sort)
printf '%s\n' "$listing" | grep -qx "$top/bin/velmor" || fail "$top.tar.gz has no $top/bin/velmor:" "$listing"
for file in share/man/man1/velmor.1.gz share/doc/velmor/LICENSE share/doc/velmor/README.md \
            share/doc/velmor/NEWS.md; do
    printf '%s\n' "$listing" | grep -qx "$top/$file" || fail "$top.tar.gz has no $top/$file:" "$listing"
done
for file in share/doc/velmor/copyright share/doc/velmor/changelog.gz; do
    if printf '%s\n' "$listing" | grep -qx "$top/$file"; then
        fail "$top.tar.gz holds Debian's $file:" "$listing"
    fi
done
