#!/bin/sh
# Every configure preset of CMakePresets.json configures without CMake's
# "Manually-specified variables were not used by the project": a cache
# variable that a preset sets and nothing reads is a setting that does
# nothing. Each is configured into a tree of its own under a temporary
# directory; a preset that cannot be configured on this machine (its
# compiler or generator is missing, as gcc14's outside its Debian 13 root,
# or it refuses this one, as fuzz refuses Apple's clang) is said, with
# CMake's reason, and passed over: CMake says what it did not use only once
# configure went through. The windows preset is configured without its
# tests, so that no Wine prefix is made.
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
    else
        reason=$(grep -A 6 -m 1 'CMake Error' "$work/$preset.log" | tr -s ' \n' ' ')
        echo "$preset: not configured here: ${reason:-$(tail -n 1 "$work/$preset.log")}"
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
[ "$configured" -gt 0 ] || status=1
exit "$status"
