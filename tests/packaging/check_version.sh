#!/bin/sh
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
# Its day in UTC, worked out here rather than by date(1), whose parsing of a
# date is GNU's own (-d) or BSD's (-j -f).
stamp=$(sed -n 's/^ -- .*>  //p' "$changelog" | head -n 1)
released=$(printf '%s\n' "$stamp" | awk '
function floor_div(a, b) { return a >= 0 ? int(a / b) : -int((-a + b - 1) / b) }
# Days from 1970-01-01 to a date of the Gregorian calendar, and back.
function days_from_civil(y, m, d,    era, yoe, doy, doe) {
    if (m <= 2) y -= 1
    era = floor_div(y, 400); yoe = y - era * 400
    doy = int((153 * (m > 2 ? m - 3 : m + 9) + 2) / 5) + d - 1
    doe = yoe * 365 + int(yoe / 4) - int(yoe / 100) + doy
    return era * 146097 + doe - 719468
}
function civil_from_days(z,    era, doe, yoe, doy, mp, d, m, y) {
    z += 719468
    era = floor_div(z, 146097); doe = z - era * 146097
    yoe = int((doe - int(doe / 1460) + int(doe / 36524) - int(doe / 146096)) / 365)
    doy = doe - (365 * yoe + int(yoe / 4) - int(yoe / 100))
    mp = int((5 * doy + 2) / 153)
    d = doy - int((153 * mp + 2) / 5) + 1
    m = mp < 10 ? mp + 3 : mp - 9
    y = yoe + era * 400 + (m <= 2)
    return sprintf("%04d-%02d-%02d", y, m, d)
}
# "Tue, 22 Dec 2026 12:00:00 +0000": weekday, day, month, year, time, offset.
NF == 6 && $6 ~ /^[+-][0-9][0-9][0-9][0-9]$/ && $5 ~ /^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]$/ {
    month = index("JanFebMarAprMayJunJulAugSepOctNovDec", $3)
    if (month == 0 || (month - 1) % 3 != 0 || length($3) != 3) exit 1
    month = (month + 2) / 3
    split($5, hms, ":")
    offset = (substr($6, 2, 2) * 60 + substr($6, 4, 2)) * (substr($6, 1, 1) == "-" ? -1 : 1)
    minutes = days_from_civil($4 + 0, month, $2 + 0) * 1440 + hms[1] * 60 + hms[2] - offset
    print civil_from_days(floor_div(minutes, 1440))
    found = 1
}
END { exit found ? 0 : 1 }') || released="(unreadable: $stamp)"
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
made_files=$(find "$build" -maxdepth 3 \( -name '*.rc' -o -name '*.manifest' \) \
                  -not -path '*/CMakeFiles/*' 2>/dev/null) || true
# One file a line (a build directory's path holds no line end).
old_ifs=$IFS
IFS='
'
for made in $made_files; do
    IFS=$old_ifs
    if grep -Eq 'FILEVERSION|PRODUCTVERSION' "$made"; then
        grep -Eq "(FILEVERSION|PRODUCTVERSION)[[:space:]]+$commas4" "$made" ||
            fail "$made: its FILEVERSION or PRODUCTVERSION is not $commas4"
    fi
    grep -Eq "\"$dotted4\"|\"$version\"|version=\"$dotted4\"" "$made" || fail "$made does not say $dotted4 or $version"
done
IFS=$old_ifs

[ "$failures" -eq 0 ] || exit 1
