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
expect 0 'support:     .*bin (exists)' info
expect 0 'CMaps:       .*bin\\Resources\\CMap (does not exist)' info
expect 0 'fonts:       (none)' info
expect 0 'loaded: .*\\loc_probe\.dll' load loc_probe
expect 0 'loaded: .*bin\\loc_probe\.dll' load loc_probe --support
expect 1 'error:  error 126' load loc_no_such_library
expect 2 'usage: opal load NAME' load
expect 0 '0000  68 65 6c 6c 6f 2c 20 72 65 73 6f 75 72 63 65 73  hello, resources' resource loc_resources.dll GREETING
expect 0 'size:   5 bytes' resource loc_resources.dll '#42'
expect 1 'no RCDATA resource ONLYTEXT' resource loc_resources.dll ONLYTEXT
expect 2 'usage: opal resource MODULE' resource loc_resources.dll
expect 0 'usage: opal COMMAND' help
expect 2 'unknown command' frobnicate
expect 2 'usage: opal path combine FIRST SECOND' path combine onlyone
expect 2 'unknown operation' path frobnicate x
expect 2 'usage: opal' 

[ "$failures" -eq 0 ] || exit 1
echo "opal tool: all checks passed"
