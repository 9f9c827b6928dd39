# `cmake --install` into a fresh prefix puts exactly the program and its
# manual page there, in the GNU layout.
# Usage: check_install.sh CMAKE BUILD_DIR
set -eu
cmake=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >"$work/log" 2>&1 || {
    cat "$work/log"
    exit 1
}
installed=$(cd "$work/prefix" && find . -type f | LC_ALL=C sort)
expected='./bin/velmor
./share/man/man1/velmor.1'
if [ "$installed" != "$expected" ]; then
    printf 'installed files:\n%s\nexpected:\n%s\n' "$installed" "$expected"
    exit 1
fi
test -x "$work/prefix/bin/velmor" || { echo "bin/velmor is not executable"; exit 1; }
