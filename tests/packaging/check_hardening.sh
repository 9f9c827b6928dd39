#!/bin/sh
# The release program is hardened (cmake/hardening.cmake): a position-
# independent executable, its relocations read-only after start-up (GNU_RELRO
# and BIND_NOW), stack protection and fortified C library calls in use, and
# stack clash protection: a function whose frame is larger than a page (the
# driver's, which holds standard output's 4 KiB buffer) touches each page
# as it grows the stack (GCC's "or $0x0,(%rsp)", clang's "mov $0x0,(%rsp)").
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
# The C++ runtime linked in has probes of its own; the driver's are the
# build's.
if command -v objdump >/dev/null 2>&1; then
    probed=$(objdump -d -C --no-show-raw-insn "$program" |
        awk '/^[0-9a-f]+ <.*>:$/ { function_name = $0 }
             /(or|mov)q? +\$0x0,\(%rsp\)/ { print function_name }')
    printf '%s\n' "$probed" | grep -q '<velmor::run(' ||
        fail "no stack clash protection: velmor::run does not probe its stack frame's pages (probes in:" \
             "$probed)"
fi
[ "$failures" -eq 0 ] || exit 1
