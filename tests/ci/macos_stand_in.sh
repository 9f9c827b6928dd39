#!/bin/sh
# A stand-in for the macOS job's checks that lean on the system's tools:
# the packaging checks run again with a date, a stat and a sed first on
# PATH that refuse the options only GNU's have (as macOS's BSD tools do),
# and the packager's-flags check runs as on macOS, where the executables are
# Mach-O and the linker refuses every -z option, with a compiler that
# refuses -z on its link lines as Apple's linker does.
# Usage: macos_stand_in.sh CTEST CMAKE SOURCE_DIR BUILD_DIR GENERATOR COMPILER
set -eu
ctest=$1
cmake=$2
source=$3
build=$4
generator=$5
compiler=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# shim NAME REFUSED-PATTERN: NAME on PATH, refusing any argument that
# matches the case pattern, else the real NAME.
shim() {
    real=$(command -v "$1") || { echo "no $1 on PATH"; exit 1; }
    cat >"$work/bin/$1" <<EOF
#!/bin/sh
# $1 as BSD has it: no $3.
for argument in "\$@"; do
    case \$argument in
    $2) echo "$1: illegal option: \$argument (GNU's $1 only)" >&2; exit 64 ;;
    esac
done
exec '$real' "\$@"
EOF
    chmod +x "$work/bin/$1"
}
shim date '-d|-d*|--*|-I*' '-d, -I or long options'
shim stat '-c|-c*|--*' '-c or long options'
shim sed '-i|--*' '-i without a suffix or long options'

# The packaging checks run from a test tree of their own, which holds only
# the build tree's test list: ctest writes its Testing/ (LastTest.log) there,
# and the one of the run this test is part of stays whole.
mkdir "$work/tests"
printf 'subdirs("%s")\n' "$build" >"$work/tests/CTestTestfile.cmake"

status=0
echo "== the packaging checks with BSD's date, stat and sed"
PATH="$work/bin:$PATH" "$ctest" --test-dir "$work/tests" -L packaging --output-on-failure --timeout 300 ||
    status=1

echo "== the packager's flags, as with Apple's linker"
cat >"$work/bin/c++" <<EOF
#!/bin/sh
# The compiler, with a linker that knows no -z.
for argument in "\$@"; do
    case \$argument in
    -z|-Wl,-z*|-Wl,*,-z*) echo "ld: unknown options: -z" >&2; exit 1 ;;
    esac
done
exec '$compiler' "\$@"
EOF
chmod +x "$work/bin/c++"
"$cmake" -DSOURCE="$source" -DWORK="$work/flags" -DGENERATOR="$generator" -DCOMPILER="$work/bin/c++" \
    -DEXECUTABLE_FORMAT=MACHO -P "$source/tests/packaging/check_packager_flags.cmake" || status=1
exit "$status"
