#!/bin/sh
# The install kit as another project uses it.
#   kit_test.sh install BUILD_DIR KIT "DLLS"  install into KIT and check its layout (DLLS: the
#                                             GCC runtime DLLs of the kit's target)
#   kit_test.sh cmake KIT WORK TOOLCHAIN      build examples/consumer with find_package into WORK
#   kit_test.sh pkgconfig KIT WORK CC CXX     build the same programs with pkg-config alone
#   kit_test.sh refuse KIT WORK TOOLCHAIN BITS
#                                             a consumer of the other pointer size (TOOLCHAIN)
#                                             is refused the kit of BITS bits, with the reason
#   kit_test.sh run RUNNER DIR...             run the programs built in each DIR under Wine
#   kit_test.sh examples KIT WORK TOOLCHAIN   build examples/areas with the kit's toolchain file
#                                             TOOLCHAIN and CMAKE_PREFIX_PATH alone
#   kit_test.sh run-examples RUNNER KIT DIR   run them, the tracer's with `opal trace setup`
#   kit_test.sh elsewhere KIT WORK TOOLCHAIN  a new project configured with the kit's toolchain file
#                                             TOOLCHAIN and CMAKE_PREFIX_PATH alone, run through
#                                             the kit's runner
set -eu
here=$(cd "$(dirname "$0")" && pwd)
examples=$(cd "$here/../../examples" && pwd)

# run_consumers RUNNER DIR: both programs answer 0 and say what they did.
run_consumers() {
    "$1" "$2/consumer_c.exe" | tr -d '\r' | grep -q '^OPal [0-9.]* from C: C:\\docs\\report.pdf$' \
        || { echo "FAIL: consumer_c.exe in $2"; exit 1; }
    "$1" "$2/consumer_cpp.exe" | tr -d '\r' | grep -q '^OPal [0-9.]* from C++:' \
        || { echo "FAIL: consumer_cpp.exe in $2"; exit 1; }
    "$1" "$2/tracer_alone.exe" | tr -d '\r' | grep -q '^tracer alone: report written$' \
        || { echo "FAIL: tracer_alone.exe in $2"; exit 1; }
}

# configure_with_kit KIT SOURCE BUILD TOOLCHAIN: configures SOURCE the way a
# user of the kit does, with its toolchain file of that name (the kit's
# target's) and the kit as a prefix, and nothing else.
configure_with_kit() {
    cmake -S "$2" -B "$3" -DCMAKE_TOOLCHAIN_FILE="$1/share/OPal/$4" -DCMAKE_PREFIX_PATH="$1"
}

case "$1" in
install)
    build=$2 kit=$3 dlls=$(echo "$4" | tr ';' ' ')
    rm -rf "$kit"
    cmake --install "$build" --prefix "$kit" >/dev/null
    missing=0
    runtime=""
    for dll in $dlls; do runtime="$runtime bin/$dll"; done
    for f in bin/OPal.dll bin/opal.exe $runtime \
             lib/libOPal.dll.a lib/libopal_trace.a \
             include/opal/opal.h include/opal/temp_file_manager.h include/opal/tracer.h \
             lib/cmake/OPal/OPalConfig.cmake lib/cmake/OPal/OPalConfigVersion.cmake lib/cmake/OPal/OPalTargets.cmake \
             lib/pkgconfig/opal.pc lib/pkgconfig/opal-trace.pc \
             share/OPal/mingw-i686.cmake share/OPal/mingw-common.cmake bin/opal-wine-run \
             share/doc/OPal/CHANGELOG.md \
             LICENSE licenses/wxWidgets/licence.txt licenses/wxWidgets/lgpl.txt licenses/OpenSSL/LICENSE.txt \
             licenses/unicode-data-5.1.0.txt licenses/gcc-runtime.txt licenses/mingw-w64.txt; do
        [ -s "$kit/$f" ] || { echo "FAIL: the kit has no $f"; missing=1; }
    done
    # Nothing of the build's own: no test programs, no internal headers or
    # libraries (the tracer's library holds what it needs of the base layer).
    extra=$(find "$kit/bin" "$kit/include" "$kit/lib" -name '*test*' -o -name '*_child*' -o -name 'scoped.h' \
            -o -name 'libopal_base*' | head -n 5)
    grep -q 'OPal::base' "$kit/lib/cmake/OPal/OPalTargets.cmake" && { echo "FAIL: the kit exports OPal::base"; missing=1; }
    [ -z "$extra" ] || { echo "FAIL: the kit holds build-only files: $extra"; missing=1; }
    if [ "${OPAL_KIT_DOCS:-}" = 1 ] && [ ! -s "$kit/share/doc/OPal/html/index.html" ]; then
        echo "FAIL: the kit has no API reference"; missing=1
    fi
    [ -x "$kit/bin/opal-wine-run" ] || { echo "FAIL: the kit's runner is not executable"; missing=1; }
    [ "$missing" -eq 0 ]
    ;;
cmake)
    kit=$2 work=$3 toolchain=$4
    rm -rf "$work"
    # What find_package accepts (1) or refuses (0): versions and components,
    # through the kit's own toolchain file and the kit named as a prefix;
    # the build machine's own packages (GoogleTest is installed) stay out.
    n=0
    while read -r want request; do
        n=$((n + 1))
        mkdir -p "$work/find$n"
        printf 'cmake_minimum_required(VERSION 3.20)\nproject(p C)\nfind_package(%s REQUIRED)\n' "$request" \
            >"$work/find$n/CMakeLists.txt"
        got=0
        configure_with_kit "$kit" "$work/find$n" "$work/find$n/build" "$(basename "$toolchain")" \
            >"$work/find$n.log" 2>&1 && got=1
        [ "$got" = "$want" ] || { echo "FAIL: find_package($request) gave $got, want $want"; exit 1; }
    done <<'CASES'
1 OPal 1.0
1 OPal 1.1
1 OPal 1.0.0 COMPONENTS OPal trace
0 OPal 1.2
0 OPal 2.0
0 OPal 0.9 EXACT
0 OPal 1.0 COMPONENTS nosuch
0 GTest CONFIG
CASES
    # The source tree's toolchain with OPal_DIR, as before the kit had one.
    cmake -S "$examples/consumer" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DOPal_DIR="$kit/lib/cmake/OPal" >"$work/configure.log" 2>&1 \
        || { cat "$work/configure.log"; exit 1; }
    cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
    ;;
pkgconfig)
    kit=$2 work=$3 cc=$4 cxx=$5
    rm -rf "$work"; mkdir -p "$work/build"
    make -s -C "$examples/consumer-pkgconfig" PKG_CONFIG_LIBDIR="$kit/lib/pkgconfig" OUT="$work/build" \
        CC="$cc" CXX="$cxx" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
    ;;
refuse)
    kit=$2 work=$3 toolchain=$4 bits=$5
    rm -rf "$work"; mkdir -p "$work"
    printf 'cmake_minimum_required(VERSION 3.20)\nproject(p C)\nfind_package(OPal 1.0 REQUIRED)\n' \
        >"$work/CMakeLists.txt"
    if cmake -S "$work" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DOPal_DIR="$kit/lib/cmake/OPal" \
        >"$work/configure.log" 2>&1; then
        echo "FAIL: a consumer of the other pointer size took the ${bits}-bit kit"; exit 1
    fi
    # The version file names the kit's pointer size beside its version.
    tr -s ' \n' '  ' <"$work/configure.log" | grep -q "version: [0-9.]* (${bits}bit)" \
        || { echo "FAIL: the refusal does not name the ${bits}-bit kit:"; cat "$work/configure.log"; exit 1; }
    ;;
examples)
    kit=$2 work=$3 toolchain=$4
    rm -rf "$work"
    configure_with_kit "$kit" "$examples/areas" "$work" "$toolchain" >"$work.configure.log" 2>&1 \
        || { cat "$work.configure.log"; exit 1; }
    cmake --build "$work" >"$work.build.log" 2>&1 || { cat "$work.build.log"; exit 1; }
    ;;
run-examples)
    runner=$2 kit=$3 dir=$4
    # Outputs of this prefix's run: the other prefix runs the same programs.
    logs=$(mktemp -d "$dir/run.XXXXXX")
    # Each program checks its own answers and ends with "NAME: ok".
    for name in paths files temp text locations resources; do
        "$runner" "$dir/example_$name.exe" >"$logs/$name.out" 2>&1
        status=$?
        tr -d '\r' <"$logs/$name.out" | grep -qx "$name: ok" && [ "$status" -eq 0 ] \
            || { echo "FAIL: example_$name.exe (status $status):"; cat "$logs/$name.out"; exit 1; }
    done
    # The tracer inside an executable, switched on with the kit's tool: its
    # records reach the log named there.
    log="Z:$(printf '%s' "$logs/tracing.log" | tr / '\\')"
    "$runner" "$kit/bin/opal.exe" trace setup example_tracing "$log" || { echo "FAIL: opal trace setup"; exit 1; }
    "$runner" "$dir/example_tracing.exe" >"$logs/tracing.out" 2>&1
    status=$?
    "$runner" "$kit/bin/opal.exe" trace setup example_tracing --off
    tr -d '\r' <"$logs/tracing.out" | grep -qx "tracing: ok" && [ "$status" -eq 0 ] \
        || { echo "FAIL: example_tracing.exe (status $status):"; cat "$logs/tracing.out"; exit 1; }
    for record in '< render page 3 >' '</render page 3  duration=[0-9]* ms>' \
                  '\[ \*\*\* layout  duration=[0-9]* ms \*\*\* \]' 'example report: written'; do
        tr -d '\r' <"$logs/tracing.log" | grep -q -e "$record" \
            || { echo "FAIL: the tracer's log has no /$record/:"; cat "$logs/tracing.log"; exit 1; }
    done
    rm -rf "$logs"
    ;;
elsewhere)
    kit=$2 work=$3 toolchain=$4
    # A server left from an earlier run of this prefix ends before it goes.
    [ -d "$work/wineprefix" ] && { WINEPREFIX="$work/wineprefix" wineserver -k 2>/dev/null || true; }
    rm -rf "$work"; mkdir -p "$work/src"
    cat >"$work/src/CMakeLists.txt" <<'EOF_CMAKE'
cmake_minimum_required(VERSION 3.20)
project(elsewhere CXX)
find_package(OPal 1.1 REQUIRED)
add_executable(elsewhere main.cpp)
set_target_properties(elsewhere PROPERTIES CXX_STANDARD 17)
target_link_libraries(elsewhere PRIVATE OPal::OPal OPal::trace)
add_custom_command(TARGET elsewhere POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OPal_RUNTIME_DLLS} $<TARGET_FILE_DIR:elsewhere>)
EOF_CMAKE
    cat >"$work/src/main.cpp" <<'EOF_CPP'
#include <cstdio>
#include <opal/opal.h>
#include <opal/tracer.h>
int main() {
    orvex::trace::ScopeTrace scope(L"main");
    std::printf("built with %s, loaded %ls\n", OPAL_VERSION_STRING, opal_GetVersionString());
    return opal_GetVersion() == OPAL_VERSION ? 0 : 1;
}
EOF_CPP
    configure_with_kit "$kit" "$work/src" "$work/build" "$toolchain" >"$work/configure.log" 2>&1 \
        || { cat "$work/configure.log"; exit 1; }
    cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }

    # The kit's runner, in a prefix of its own made now: it says so once.
    export OPAL_WINEPREFIX="$work/wineprefix"
    run="$kit/bin/opal-wine-run"
    "$run" "$work/build/elsewhere.exe" >"$work/out" 2>"$work/err" || { cat "$work/out" "$work/err"; exit 1; }
    grep -q "setting up the Wine prefix (once, about 15 s)" "$work/err" \
        || { echo "FAIL: the first run does not say it sets up the prefix"; cat "$work/err"; exit 1; }
    tr -d '\r' <"$work/out" | grep -qx "built with $(sed -n 's/^#define OPAL_VERSION_STRING "\(.*\)"$/\1/p' \
        "$kit/include/opal/opal.h"), loaded [0-9.]*" || { echo "FAIL: elsewhere.exe printed:"; cat "$work/out"; exit 1; }
    "$run" "$work/build/elsewhere.exe" >"$work/out" 2>"$work/err"
    [ ! -s "$work/err" ] || { echo "FAIL: a second run writes to standard error:"; cat "$work/err"; exit 1; }

    # A program whose DLL is not beside it: status 53 and the DLL named, not
    # the DLLs that are there but miss it.
    for missing in libwinpthread-1.dll OPal.dll; do
        rm -rf "$work/without"; cp -r "$work/build" "$work/without"; rm "$work/without/$missing"
        status=0
        "$run" "$work/without/elsewhere.exe" >"$work/out" 2>"$work/err" || status=$?
        named=$(sed -n 's/.*missing DLL: \([^ ]*\) .*/\1/p' "$work/err")
        [ "$status" -eq 53 ] && [ "$named" = "$missing" ] \
            || { echo "FAIL: without $missing: status $status, named '$named':"; cat "$work/err"; exit 1; }
    done
    WINEPREFIX="$OPAL_WINEPREFIX" wineserver -k 2>/dev/null || true
    ;;
run)
    runner=$2
    shift 2
    for dir in "$@"; do run_consumers "$runner" "$dir"; done
    ;;
*)
    echo "usage: kit_test.sh install|cmake|pkgconfig|refuse|examples|run-examples|elsewhere|run ..." >&2; exit 2 ;;
esac
echo "kit $1: ok"
