#!/bin/sh
# The tarball's program has the C library inside: no program interpreter,
# no shared library, position-independent (static-pie, so that it keeps
# ASLR), its relocations read-only after start-up. Run in an empty root (a
# chroot into a directory that holds nothing but the program: no loader, no
# library, no /dev, no locale), it gives the same bytes as anywhere: the
# report, velmor.txt, a warning, the system's reason in an error message,
# and the --version line. chroot needs root; as another user the check
# skips. The run has a time-out, a file-size limit and no terminal.
# Usage: check_static_program.sh CPACK BUILD_DIR VERSION
set -eu
cpack=$1
build=$2
version=$3
for tool in readelf chroot setsid timeout; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed (Debian packages binutils and coreutils, util-linux)"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    printf '%s\n' "$@"
    exit 1
}

"$cpack" --config "$build/CPackConfig.cmake" -G TGZ -B "$work" >"$work/log" 2>&1 || fail "$(cat "$work/log")"
top="velmor-$version-Linux"
tar -C "$work" -xzf "$work/$top.tar.gz" "$top/bin/velmor" || fail "$top.tar.gz has no $top/bin/velmor"
program=$work/$top/bin/velmor

failures=0
check() {
    printf '%s\n' "$@"
    failures=$((failures + 1))
}
headers=$(readelf -hlW "$program")
printf '%s\n' "$headers" | grep -q 'Type:[[:space:]]*DYN' || check "not position-independent:" "$headers"
printf '%s\n' "$headers" | grep -q 'INTERP' && check "it names a program interpreter:" "$headers"
printf '%s\n' "$headers" | grep -q 'GNU_RELRO' || check "no GNU_RELRO segment"
needed=$(readelf -dW "$program" | grep NEEDED) || true
[ -z "$needed" ] || check "it needs shared libraries:" "$needed"
[ "$failures" -eq 0 ] || exit 1

if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: running the program in an empty root needs chroot, which needs root"
    exit 77
fi
root=$work/root
mkdir "$root"
cp "$program" "$root/velmor"
# What the root holds when the runs start: the program alone.
[ "$(ls -A "$root")" = velmor ] || fail "the root holds more than the program:" "$(ls -A "$root")"
if ! chroot "$root" /velmor --version >/dev/null 2>&1 </dev/null; then
    probe=$(chroot "$root" /velmor --version 2>&1 </dev/null) || true
    case "$probe" in
    *"Operation not permitted"*)
        echo "skipped: chroot is not permitted here (a container without CAP_SYS_CHROOT): $probe"
        exit 77 ;;
    esac
fi

# CASE INPUT: runs the program in the root with INPUT on standard input,
# standard output and error into files beside the root.
run_in_root() {
    rm -f "$root/velmor.txt"
    [ "$1" = directory ] && mkdir "$root/velmor.txt"
    status=0
    (ulimit -f 1024; printf '%s' "$2" | timeout 20 setsid chroot "$root" /velmor ${3:+"$3"} \
        >"$work/$1.out" 2>"$work/$1.err") || status=$?
    printf '%s\n' "$status" >"$work/$1.status"
}
same() { # WHAT FILE EXPECTED-BYTES (printf format)
    # shellcheck disable=SC2059
    printf "$3" >"$work/expected"
    cmp -s "$2" "$work/expected" ||
        check "$1: got" "$(od -An -c "$2")" "want" "$(od -An -c "$work/expected")"
}

run_in_root report "150 7 abc
2147483648
" ""
same "report: standard output" "$work/report.out" '150  30\r\n7  1.4\r\n'
same "report: standard error" "$work/report.err" \
    'velmor: velmor.txt line 3: not a whole number: "abc"\nvelmor: velmor.txt line 4: out of range: "2147483648"\n'
same "report: velmor.txt" "$root/velmor.txt" '150\r\n7\r\nabc\r\n2147483648\r\n'
same "report: exit status" "$work/report.status" '0\n'

run_in_root directory "5
" ""
same "velmor.txt a directory: standard error" "$work/directory.err" \
    'velmor: cannot open velmor.txt: Is a directory\n'
same "velmor.txt a directory: exit status" "$work/directory.status" '1\n'
rmdir "$root/velmor.txt"

run_in_root version "" --version
same "--version: standard output" "$work/version.out" "velmor $version\\r\\n"
same "--version: exit status" "$work/version.status" '0\n'
[ ! -e "$root/velmor.txt" ] || check "--version made velmor.txt"

[ "$failures" -eq 0 ] || exit 1
