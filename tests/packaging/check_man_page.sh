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
