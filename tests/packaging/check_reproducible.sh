#!/bin/sh
# The packages are reproducible: the same sources, unpacked in two
# directories of different names and built there in build trees of
# different names, with the same SOURCE_DATE_EPOCH, give the same bytes in
# every package and in the program itself. The builds are of the program
# alone (no tests), as a release is; the sources come from this build's
# source package. For the Windows cross build pass its toolchain file and
# the zip is compared; otherwise the .deb and the tarball.
# Usage: check_reproducible.sh CMAKE CPACK BUILD_DIR VERSION GENERATOR [TOOLCHAIN]
set -eu
cmake=$1
cpack=$2
build=$3
version=$4
generator=$5
toolchain=${6:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    printf '%s\n' "$@"
    exit 1
}
# The time of 0.2.0's changelog entry; any fixed time does.
SOURCE_DATE_EPOCH=1798200000
export SOURCE_DATE_EPOCH

"$cpack" --config "$build/CPackSourceConfig.cmake" -B "$work/source" >"$work/log" 2>&1 || fail "$(cat "$work/log")"
if [ -n "$toolchain" ]; then
    formats=ZIP
    program=velmor.exe
    configure_toolchain=-DCMAKE_TOOLCHAIN_FILE=$toolchain
else
    formats='DEB;TGZ'
    program=velmor
    configure_toolchain=
fi
for place in one "the second place"; do
    dir=$work/$place
    mkdir "$dir"
    tar -C "$dir" -xzf "$work/source/velmor-$version-Source.tar.gz"
    src=$dir/velmor-$version-Source
    tree=$src/build-$(printf '%s' "$place" | tr ' ' -)
    "$cmake" -S "$src" -B "$tree" -G "$generator" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        ${configure_toolchain:+"$configure_toolchain"} >"$work/log" 2>&1 || fail "configure in $place:" "$(cat "$work/log")"
    "$cmake" --build "$tree" >"$work/log" 2>&1 || fail "build in $place:" "$(cat "$work/log")"
    "$cpack" --config "$tree/CPackConfig.cmake" -G "$formats" -B "$dir/packages" >"$work/log" 2>&1 ||
        fail "cpack in $place:" "$(cat "$work/log")"
    cp "$tree/$program" "$dir/packages/$program"
    if [ -e "$tree/static/velmor" ]; then
        cp "$tree/static/velmor" "$dir/packages/velmor-static"
    fi
    rm -rf "$dir/packages/_CPack_Packages"
done

first=$(cd "$work/one/packages" && ls)
second=$(cd "$work/the second place/packages" && ls)
[ "$first" = "$second" ] || fail "the builds made different packages:" "$first" "and" "$second"
[ "$(printf '%s\n' "$first" | wc -l)" -ge 2 ] || fail "the builds made no package:" "$first"
for file in $first; do
    cmp "$work/one/packages/$file" "$work/the second place/packages/$file" ||
        fail "$file differs between the two builds"
done
printf 'identical in both builds:\n%s\n' "$first"
