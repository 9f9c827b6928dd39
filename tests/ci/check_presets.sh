#!/bin/sh
# Every configure preset of CMakePresets.json configures without CMake's
# "Manually-specified variables were not used by the project": a cache
# variable that a preset sets and nothing reads is a setting that does
# nothing. Each is configured into a tree of its own under a temporary
# directory; a preset whose compiler or generator this machine lacks (msvc,
# gcc14 outside its Debian 13 root) is said and passed over, and the windows
# preset is configured without its tests, so that no Wine prefix is made.
# Usage: check_presets.sh CMAKE SOURCE_DIR
set -eu
cmake=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$source"
presets=$("$cmake" --list-presets=configure | sed -n 's/^  *"\([^"]*\)".*/\1/p')
[ -n "$presets" ] || { echo "cmake --list-presets found no configure preset"; exit 1; }
status=0
configured=0
for preset in $presets; do
    extra=
    [ "$preset" = windows ] && extra=-DBUILD_TESTING=OFF
    if "$cmake" --preset "$preset" -B "$work/$preset" $extra >"$work/$preset.log" 2>&1; then
        configured=$((configured + 1))
    elif grep -q -e 'was not found in the PATH' -e 'Could not create named generator' \
            -e 'not a full path to an existing compiler tool' -e 'No CMAKE_CXX_COMPILER could be found' \
            "$work/$preset.log"; then
        echo "$preset: not configured here, its compiler or generator is missing"
        continue
    else
        echo "$preset: configure failed:"
        cat "$work/$preset.log"
        status=1
        continue
    fi
    if grep -q 'Manually-specified variables were not used' "$work/$preset.log"; then
        echo "$preset: sets variables that nothing reads:"
        grep -A 20 'Manually-specified variables were not used' "$work/$preset.log" | grep '^    [A-Za-z_]'
        status=1
    fi
    rm -rf "${work:?}/$preset"
done
echo "$configured preset(s) configured"
exit "$status"
