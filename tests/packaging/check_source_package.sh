#!/bin/sh
# The source package holds exactly the files git tracks, under one top
# folder named for the version, executable where git has them executable,
# and nothing of a build tree; cpack makes no other source archive. Made in
# a temporary directory, not in the build tree.
# Usage: check_source_package.sh CPACK BUILD_DIR SOURCE_DIR VERSION
set -eu
cpack=$1
build=$2
source=$3
version=$4
if ! command -v git >/dev/null 2>&1 || ! git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "skipped: the source tree is not a git checkout, or git is not installed"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    printf '%s\n' "$@"
    exit 1
}

"$cpack" --config "$build/CPackSourceConfig.cmake" -B "$work" >"$work/log" 2>&1 || fail "$(cat "$work/log")"
top="velmor-$version-Source"
made=$(cd "$work" && ls -- *.tar* *.zip 2>/dev/null) || true
[ "$made" = "$top.tar.gz" ] || fail "cpack made these source packages, want $top.tar.gz alone:" "$made"

tar -tzf "$work/$top.tar.gz" | grep -v '/$' | LC_ALL=C sort >"$work/packed"
git -C "$source" -c core.quotepath=off ls-files | sed "s|^|$top/|" | LC_ALL=C sort >"$work/tracked"
diff "$work/tracked" "$work/packed" >"$work/diff" ||
    fail "the source package and the tracked files differ (< tracked only, > packed only):" "$(cat "$work/diff")"

git -C "$source" -c core.quotepath=off ls-files -s | awk '$1 == "100755" { print $4 }' | LC_ALL=C sort >"$work/executable"
tar -tvzf "$work/$top.tar.gz" | awk '$1 ~ /^-..x/ { print $NF }' | sed "s|^$top/||" | LC_ALL=C sort >"$work/packed_executable"
diff "$work/executable" "$work/packed_executable" >"$work/diff" ||
    fail "executable files differ (< tracked, > packed):" "$(cat "$work/diff")"
