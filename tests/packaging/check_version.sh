# Every place that says velmor's version says the one of project(): the top
# entry of the Debian changelog, the top section of NEWS.md, the manual
# page's .TH line and its last line, and the Windows version resource (its
# templates take the version from CMake, and a generated resource in the
# build tree carries it). The manual page's date is the date of the
# changelog's top entry. The packages take the version from project()
# themselves; check_packages.sh checks what is inside them.
# Usage: check_version.sh VERSION SOURCE_DIR BUILD_DIR
set -eu
version=$1
source=$2
build=$3
failures=0
fail() {
    printf '%s\n' "$@"
    failures=$((failures + 1))
}
agree() { # WHAT FOUND
    [ "$2" = "$version" ] || fail "$1 says version '$2', project() says $version"
}

changelog=$source/cmake/deb/changelog
agree "cmake/deb/changelog (top entry)" "$(sed -n '1s/^velmor (\([^)]*\)).*/\1/p' "$changelog")"
agree "NEWS.md (top section)" "$(sed -n 's/^## \([^ ]*\).*/\1/p' "$source/NEWS.md" | head -n 1)"

page=$source/docs/velmor.1
th=$(grep '^\.TH ' "$page")
agree "docs/velmor.1 .TH line" "$(printf '%s\n' "$th" | sed -n 's/^\.TH [^ ]* [^ ]* [^ ]* "velmor \([^"]*\)".*/\1/p')"
agree "docs/velmor.1 last line" "$(sed -n 's/^This page describes velmor \(.*\)\.$/\1/p' "$page")"
# The release date: the changelog's "Tue, 22 Dec 2026 12:00:00 +0000".
stamp=$(sed -n 's/^ -- .*>  //p' "$changelog" | head -n 1)
released=$(LC_ALL=C date -u -d "$stamp" +%Y-%m-%d 2>/dev/null) || released="(unreadable: $stamp)"
page_date=$(printf '%s\n' "$th" | awk '{print $4}')
[ "$page_date" = "$released" ] ||
    fail "docs/velmor.1 .TH date is $page_date, the changelog's top entry is of $released"

# The Windows version resource and manifest: their templates spell no
# version of their own, and what the build made from them says this one.
dotted4="$version.0"
commas4=$(printf '%s\n' "$dotted4" | tr . ,)
for template in "$source"/cmake/windows/*.in; do
    [ -e "$template" ] || continue
    name=${template#"$source"/}
    # Either PROJECT_VERSION itself or the VELMOR_VERSION_* forms that
    # cmake/windows/resources.cmake makes of it.
    grep -Eq 'PROJECT_VERSION|VELMOR_VERSION_' "$template" ||
        fail "$name does not take the version from PROJECT_VERSION"
    # velmor's version lines (not, say, a manifest's dependency on a
    # system component of some version) with digits where CMake's should be.
    own=$(grep -En 'FILEVERSION|PRODUCTVERSION|FileVersion|ProductVersion|velmor.*version=' "$template" |
        grep -E '[0-9]+[.,][0-9]+[.,][0-9]+' | grep -v '@PROJECT_VERSION' | grep -v '\${PROJECT_VERSION') || true
    [ -z "$own" ] || fail "$name spells a version of its own:" "$own"
done
for made in $(find "$build" -maxdepth 3 \( -name '*.rc' -o -name '*.manifest' \) \
                  -not -path '*/CMakeFiles/*' 2>/dev/null); do
    if grep -Eq 'FILEVERSION|PRODUCTVERSION' "$made"; then
        grep -Eq "(FILEVERSION|PRODUCTVERSION)[[:space:]]+$commas4" "$made" ||
            fail "$made: its FILEVERSION or PRODUCTVERSION is not $commas4"
    fi
    grep -Eq "\"$dotted4\"|\"$version\"|version=\"$dotted4\"" "$made" || fail "$made does not say $dotted4 or $version"
done

[ "$failures" -eq 0 ] || exit 1
