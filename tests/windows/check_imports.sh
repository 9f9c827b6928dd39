#!/bin/sh
# velmor.exe imports nothing of user32 (nor of gdi32): a process that does
# connects to a window station and a desktop at its start, before main,
# which fails in a service with a small desktop heap, and gets no log-off
# or shut-down events; the key wait loads user32 itself when it must.
# Prints the DLLs it imports.
# Usage: check_imports.sh OBJDUMP PROGRAM
set -eu
dlls=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$dlls" ] || { echo "objdump -p lists no DLL of $2"; exit 1; }
printf 'velmor.exe imports:\n%s\n' "$dlls"
if printf '%s\n' "$dlls" | grep -i -q -x -e 'user32\.dll' -e 'gdi32\.dll'; then
    echo "velmor.exe imports user32 or gdi32"
    exit 1
fi
