#!/bin/sh
# Build trees are no part of the tree for git: the usual names at the top
# (build/, build-NAME/, mybuild/, cmake-build-debug/) by .gitignore's
# patterns, and this build tree, whatever its name, by the .gitignore that
# configure puts into it; the tracked files stay in.
# Usage: check_ignored.sh SOURCE_DIR BUILD_DIR
set -eu
source=$1
build=$2
if ! command -v git >/dev/null 2>&1; then
    echo "skipped: git is not installed (Debian package git)"
    exit 77
fi
cd "$source"
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "skipped: not a git checkout"
    exit 77
fi
status=0
for tree in build build-asan mybuild cmake-build-debug _build; do
    if ! git check-ignore -q --no-index "$tree/CMakeCache.txt"; then
        echo "$tree/ is not ignored"
        status=1
    fi
done
case $(cd "$build" && pwd -P)/ in
"$(pwd -P)"/*)
    if ! git check-ignore -q "$build/CMakeCache.txt"; then
        echo "this build tree, $build, is not ignored"
        status=1
    fi
    ;;
esac
for tracked in CMakeLists.txt src/main.cpp tests/e2e/builds_agree_test.cpp; do
    if git check-ignore -q --no-index "$tracked"; then
        echo "$tracked is ignored"
        status=1
    fi
done
exit "$status"
