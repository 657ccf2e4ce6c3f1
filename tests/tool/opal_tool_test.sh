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
# rmtree keeps the ground under the tool: it refuses these and deletes
# nothing. The tool runs inside a scratch tree, so that a refusal that did
# not happen could only cost that tree.
scratch=$(mktemp -d)
mkdir -p "$scratch/inner/keep"
winscratch="Z:$(printf '%s' "$scratch" | sed 's|/|\\|g')"
cd "$scratch/inner"
expect 1 "refusing to remove '.' or '..'" rmtree .
expect 1 "refusing to remove '.' or '..'" rmtree "$winscratch\\inner\\keep\\.."
expect 1 'refusing to remove a drive root' rmtree 'C:\'
expect 1 'refusing to remove the current directory or a folder holding it' rmtree "$winscratch\\inner"
expect 1 'refusing to remove the current directory or a folder holding it' rmtree "$winscratch"
[ -d "$scratch/inner/keep" ] || { echo "FAIL: a refused rmtree deleted something"; failures=$((failures + 1)); }
expect 0 'answer: 1' rmtree "$winscratch\\inner\\keep"
cd /
rm -rf "$scratch"

[ "$failures" -eq 0 ] || exit 1
echo "opal tool: all checks passed"
