#!/bin/sh
# Testing/Temporary/LastTest.log names every test of the run, where
# CONTRIBUTING.md sends a reader for the reasons of the skips, also when a
# test of the run starts ctest again (macos_checks_pass_with_bsd_tools does). The
# run here is that test and one other, from a test tree that holds only
# this build tree's test list, so that its log is not the one of the run
# this check is part of.
# Usage: check_last_test_log.sh CTEST BUILD_DIR
set -eu
ctest=$1
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'subdirs("%s")\n' "$build" >"$work/CTestTestfile.cmake"
own=$build/Testing/Temporary/LastTest.log
own_before=$(cksum "$own" 2>/dev/null || echo none)
select='^(macos_checks_pass_with_bsd_tools|version_agrees_everywhere)$'
want=$("$ctest" --test-dir "$work" -N -R "$select" | sed -n 's/^ *Test *#[0-9]*: //p' | LC_ALL=C sort)
[ "$(printf '%s\n' "$want" | grep -c .)" -eq 2 ] || { echo "want two tests to run, ctest lists:" "$want"; exit 1; }
"$ctest" --test-dir "$work" -R "$select" >"$work/run.log" 2>&1 || { cat "$work/run.log"; exit 1; }
got=$(sed -n 's/^[0-9]*\/[0-9]* Test: //p' "$work/Testing/Temporary/LastTest.log" | LC_ALL=C sort -u)
if [ "$(cksum "$own" 2>/dev/null || echo none)" != "$own_before" ]; then
    echo "the run changed $own"
    exit 1
fi
if [ "$got" != "$want" ]; then
    printf '%s\n' "LastTest.log names:" "$got" "the run was of:" "$want"
    exit 1
fi
printf '%s\n' "LastTest.log names every test of the run:" "$want"
