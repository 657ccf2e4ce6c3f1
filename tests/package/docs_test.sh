#!/bin/sh
# The API reference: `make docs` (the docs target) passes with every warning
# an error, and the same settings fail on a public name left undocumented.
# usage: docs_test.sh BUILD_DIR DOXYGEN WORK
set -u
build=$1 doxygen=$2 work=$3
rm -rf "$work"; mkdir -p "$work"

cmake --build "$build" --target docs >"$work/docs.log" 2>&1 \
    || { echo "FAIL: make docs:"; cat "$work/docs.log" "$build/docs/warnings.log" 2>/dev/null; exit 1; }
for page in index.html opal_8h.html classorvex_1_1trace_1_1Tracer.html; do
    [ -s "$build/docs/html/$page" ] || { echo "FAIL: the reference has no $page"; exit 1; }
done
grep -q 'opal_GetVersion' "$build/docs/html/opal_8h.html" || { echo "FAIL: opal_GetVersion is not in the reference"; exit 1; }

# The same settings on the headers and one more with a name, a parameter and
# an answer left undocumented, each of which must be named.
mkdir -p "$work/probe/opal"
cp "$(dirname "$(grep '^INPUT ' "$build/docs/Doxyfile" | sed 's/^INPUT *= *//; s/ .*//')")"/opal/*.h "$work/probe/opal/"
cat >"$work/probe/opal/probe.h" <<'EOF_H'
/// \file opal/probe.h
/// \brief A header with gaps.
#include "opal/opal.h"
OPAL_FUNC(int) opal_ProbeUndocumented(int value);
/// \brief Documented, but not its second parameter.
/// \param first The first.
/// \return 1.
OPAL_FUNC(int) opal_ProbeHalfDocumented(int first, int second);
/// \brief Documented, but not its answer.
/// \param value The value.
OPAL_FUNC(int) opal_ProbeNoAnswer(int value);
EOF_H
status=0
{ cat "$build/docs/Doxyfile"; echo "INPUT = $work/probe/opal"; echo "OUTPUT_DIRECTORY = $work/probe-out"
  echo "WARN_LOGFILE = $work/probe.log"; echo "USE_MDFILE_AS_MAINPAGE ="; } | "$doxygen" - >/dev/null 2>&1 || status=$?
[ "$status" -ne 0 ] || { echo "FAIL: doxygen passed a header with undocumented names"; exit 1; }
for name in opal_ProbeUndocumented second opal_ProbeNoAnswer; do
    grep -q "$name" "$work/probe.log" || { echo "FAIL: the warnings do not name $name:"; cat "$work/probe.log"; exit 1; }
done
echo "docs: ok"
