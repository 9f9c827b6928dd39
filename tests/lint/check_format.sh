#!/bin/sh
# The tree's layout, as a test (label lint): every C++ file tracked by git is
# as clang-format makes it with the tree's .clang-format, and every tracked
# text file but the byte-exact test data keeps what .editorconfig says: LF
# line ends, a final line end, no trailing blanks, no tabs.
#
#   check_format.sh CLANG_FORMAT SOURCE_DIR
#
# Layout differs between clang-format releases, so the check runs with the
# one release the tree is formatted with and skips (exit 77) with any other.
set -eu
clang_format=$1
cd "$2"
want=19
have=$("$clang_format" --version | sed -n 's/.*clang-format version \([0-9][0-9]*\).*/\1/p')
if [ "$have" != "$want" ]; then
  echo "skipped: the tree is formatted with clang-format $want; $clang_format is release ${have:-unknown}"
  exit 77
fi
if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  echo "skipped: not a git checkout, so the tracked files are not known"
  exit 77
fi

status=0
for f in $(git ls-files '*.cpp' '*.hpp' '*.c' '*.h'); do
  if ! "$clang_format" --style=file "$f" | cmp -s - "$f"; then
    echo "$f: not as clang-format $want lays it out; run: $clang_format -i $f"
    status=1
  fi
done

for f in $(git ls-files | grep -v -e '^tests/fuzz/corpus/' -e '^tests/windows/cases/'); do
  grep -Iq . "$f" 2>/dev/null || continue   # binary or empty
  if grep -q "$(printf '\r')" "$f"; then echo "$f: CR line ends"; status=1; fi
  if [ -n "$(tail -c 1 "$f")" ]; then echo "$f: no line end after its last line"; status=1; fi
  if grep -nE '[[:blank:]]+$' "$f" | grep -q .; then
    case $f in *.md) ;; *) echo "$f: trailing blanks (line $(grep -nE '[[:blank:]]+$' "$f" | head -n 1 | cut -d: -f1))"; status=1 ;; esac
  fi
  if grep -q "$(printf '\t')" "$f"; then echo "$f: a tab"; status=1; fi
done
exit $status
