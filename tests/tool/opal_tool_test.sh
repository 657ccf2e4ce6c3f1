#!/bin/sh
# The opal tool as a person uses it: results, answers, help and usage errors.
# usage: opal_tool_test.sh WINE_RUNNER OPAL_EXE
run="$1"
exe="$2"
failures=0

# expect CODE PATTERN ARGS...: exit code CODE and output matching PATTERN.
expect() {
    code=$1 pattern=$2
    shift 2
    out=$("$run" "$exe" "$@" 2>&1; echo "exit=$?")
    got=$(printf '%s\n' "$out" | sed -n 's/^exit=//p' | tail -n1)
    out=$(printf '%s\n' "$out" | tr -d '\r' | sed '$d')
    if [ "$got" != "$code" ] || ! printf '%s\n' "$out" | grep -q -e "$pattern"; then
        printf 'FAIL: opal %s\n  want exit %s and /%s/\n  got exit %s:\n%s\n' "$*" "$code" "$pattern" "$got" "$out"
        failures=$((failures + 1))
    fi
}

expect 0 'result: C:\\docs\\report.pdf' path combine 'C:\docs' report.pdf
expect 0 'answer: 1' path combine 'C:\docs' report.pdf
expect 0 'result: \.pdf' path extension 'C:\docs\report.final.pdf'
expect 0 'result: C:\\docs\\report$' path removeextension 'C:\docs\report.txt'
expect 0 'answer: 0' path isrooted 'docs\a'
expect 1 'answer: 0' path relativeto 'C:\a' 'D:\b.txt'
expect 0 'executable: .*opal.exe' info
expect 0 'tracer:      level [0-9]*, output mode [0-9]*, log ' info
expect 0 'usage: opal COMMAND' help
expect 2 'unknown command' frobnicate
expect 2 'usage: opal path combine FIRST SECOND' path combine onlyone
expect 2 'unknown operation' path frobnicate x
expect 2 'usage: opal' 
expect 0 '^900150983cd24fb0d6963f7d28e17f72$' md5 abc
expect 0 '^66ddcd97cfdeabb2f6fb8a999b4bc76f$' md5 "$(printf '\303\251')" --utf8
expect 0 '^[0-9a-f]\{8\}-[0-9a-f]\{4\}-4[0-9a-f]\{3\}-[89ab][0-9a-f]\{3\}-[0-9a-f]\{12\}$' uuid
expect 0 '^[0-9a-f][0-9a-f]\( [0-9a-f][0-9a-f]\)\{15\}$' uuid --binary
expect 0 'milliseconds: 0' now
expect 0 'result: 04/15/23 10:30:00' pdfdate "D:20230415103000+02'00'"
expect 0 'result: $' pdfdate D:2023
expect 0 'bytes: 63 61 66 e9 20 80' convert --to 1252 "$(printf 'caf\303\251 \342\202\254')"
expect 0 "text: A$(printf '\303\251')\$" convert --from 12345 "41 e9"
expect 1 'bytes: $' convert --to 12345 abc
expect 2 'usage: opal convert' convert --from 1252 zz
expect 2 'usage: opal md5' md5

[ "$failures" -eq 0 ] || exit 1
echo "opal tool: all checks passed"
