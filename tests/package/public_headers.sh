#!/bin/sh
# Each public header alone, at the language level it states, with every
# warning an error: opal.h as C89, C99 and C++17, the class headers as C++17.
# Below C++17 a class header stops with an error that names C++17.
# usage: public_headers.sh CC CXX INCLUDE_DIR
set -u
cc=$1 cxx=$2 include=$3
flags="-Wall -Wextra -pedantic -Werror -fsyntax-only -I$include"
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# check COMPILER LANGUAGE STANDARD HEADER
check() {
    printf '#include <opal/%s>\n' "$4" >"$work/one.$2"
    if ! "$1" $flags -std="$3" -x "$2" "$work/one.$2" >"$work/log" 2>&1; then
        printf 'FAIL: opal/%s as %s\n' "$4" "$3"; cat "$work/log"
        failures=$((failures + 1))
    fi
}

check "$cc" c c89 opal.h
check "$cc" c c99 opal.h
check "$cxx" c++ c++17 opal.h
for path in "$include"/opal/*.h; do
    h=$(basename "$path")
    [ "$h" = opal.h ] && continue
    check "$cxx" c++ c++17 "$h"
    printf '#include <opal/%s>\n' "$h" >"$work/old.cpp"
    if "$cxx" $flags -std=c++14 "$work/old.cpp" >"$work/log" 2>&1 || ! grep -q 'C++17' "$work/log"; then
        printf 'FAIL: opal/%s as C++14 does not stop with an error naming C++17\n' "$h"; cat "$work/log"
        failures=$((failures + 1))
    fi
done

[ "$failures" -eq 0 ] || exit 1
echo "public headers: all compile alone"
