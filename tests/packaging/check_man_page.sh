#!/bin/sh
# The manual page renders with every groff warning turned on, and groff has
# nothing to say about it.
# Usage: check_man_page.sh PAGE
set -u
if ! command -v groff >/dev/null 2>&1; then
    echo "skipped: groff is not installed (Debian package groff-base)"
    exit 77
fi
out=$(groff -man -ww -z "$1" 2>&1)
status=$?
if [ "$status" -ne 0 ] || [ -n "$out" ]; then
    printf 'groff -man -ww -z %s (exit status %s):\n%s\n' "$1" "$status" "$out"
    exit 1
fi
# No word is hyphenated at a line end, at any of these widths: the page
# turns hyphenation off, also after its examples, whose macros would turn it
# back on. In UTF-8 groff marks a hyphenation break with U+2010; a line may
# still end after a hyphen of the text itself (end-of-file).
for width in 50 60 70 78 80 90 100 120; do
    broken=$(groff -man -Tutf8 -P-cbou -rLL="${width}n" "$1" 2>/dev/null | LC_ALL=C grep -n '‐$')
    if [ -n "$broken" ]; then
        printf 'hyphenated at a line end, %s columns:\n%s\n' "$width" "$broken"
        exit 1
    fi
done
