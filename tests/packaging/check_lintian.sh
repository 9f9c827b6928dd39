#!/bin/sh
# The .deb that cpack builds passes lintian with no error and no warning
# (informational tags are printed but do not fail the check). A hardened
# build (HARDENED: ON) also has none of the informational tags of a program
# built without the usual hardening.
# Usage: check_lintian.sh CPACK BUILD_DIR HARDENED
set -eu
cpack=$1
build=$2
hardened=$3
if ! command -v lintian >/dev/null 2>&1; then
    echo "skipped: lintian is not installed (Debian package lintian)"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/log" 2>&1 || {
    cat "$work/log"
    exit 1
}
deb=$(ls "$work"/*.deb)
# lintian says on standard error that root should not run it; only its tags
# matter here.
if ! lintian --fail-on error,warning --display-info "$deb" >"$work/tags" 2>"$work/errors"; then
    printf 'lintian %s:\n' "$(basename "$deb")"
    cat "$work/tags" "$work/errors"
    exit 1
fi
cat "$work/tags"
if [ "$hardened" = ON ] && grep -E 'hardening-no-(bindnow|fortify-functions|relro|pie)' "$work/tags" >/dev/null; then
    echo "lintian finds the program not hardened:"
    exit 1
fi
