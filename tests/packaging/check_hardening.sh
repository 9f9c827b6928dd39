#!/bin/sh
# The release program is hardened (cmake/hardening.cmake): a position-
# independent executable, its relocations read-only after start-up (GNU_RELRO
# and BIND_NOW), stack protection and fortified C library calls in use.
# Usage: check_hardening.sh PROGRAM HARDENED
set -eu
program=$1
if [ "$2" != ON ]; then
    echo "skipped: this build is not hardened (release builds without sanitizers are; see cmake/hardening.cmake)"
    exit 77
fi
if ! command -v readelf >/dev/null 2>&1; then
    echo "skipped: readelf is not installed (Debian package binutils)"
    exit 77
fi
failures=0
fail() {
    printf '%s\n' "$@"
    failures=$((failures + 1))
}
header=$(readelf -hW "$program")
printf '%s\n' "$header" | grep -q 'Type:[[:space:]]*DYN' || fail "not a position-independent executable:" "$header"
readelf -lW "$program" | grep -q GNU_RELRO || fail "no GNU_RELRO segment (-z relro)"
dynamic=$(readelf -dW "$program")
printf '%s\n' "$dynamic" | grep -Eq 'BIND_NOW|Flags:.* NOW' || fail "not bound at start-up (-z now):" "$dynamic"
symbols=$(readelf --dyn-syms -W "$program")
printf '%s\n' "$symbols" | grep -q '__stack_chk_fail' || fail "no stack protection (__stack_chk_fail is not used)"
printf '%s\n' "$symbols" | grep -Eq '__[a-z0-9_]+_chk(@|$| )' || fail "no fortified call (no __*_chk function is used)"
[ "$failures" -eq 0 ] || exit 1
