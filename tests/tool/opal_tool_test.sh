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
expect 0 '^OPal.dll [0-9]*\.[0-9]*\.[0-9]* .*OPal.dll$' --version
expect 2 'usage: opal --version' --version extra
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

# opal char: one line per code point, exactly in this form; literal
# characters reach the program through Wine in a UTF-8 locale.
LC_ALL=C.UTF-8
export LC_ALL
expect 0 '^U+01C5 upper=U+01C4 lower=U+01C6 title=U+01C5 utf8=C785 props=16,28,46,50$' char U+01C5
expect 0 '^Lt L defined case-mapping$' char U+01c5 --names
expect 0 '^U+00E9 upper=U+00C9 lower=U+00E9 title=U+00C9 utf8=C3A9 props=15,28,39,46,50$' char é
expect 0 '^U+10400 upper=U+10400 lower=U+10428 title=U+10400 utf8=F0909080 props=11,14,28,46,50$' char 𐐀
expect 0 '^U+0378 upper=U+0378 lower=U+0378 title=U+0378 utf8=CDB8 props=$' char U+378
expect 0 '^U+7FFFFFFF upper=U+7FFFFFFF .* utf8=FDBFBFBFBFBF props=$' char U+7FFFFFFF
expect 0 '^U+20AC upper=U+20AC .* utf8=E282AC props=25,32,46$' char --utf8 E282AC
expect 0 '^U+0000 .* utf8=00 ' char --utf8 C080
expect 2 'not a code point' char ab
expect 2 'not a code point' char U+80000000
expect 2 'not one to six hex bytes' char --utf8 80808080808080
expect 2 'not one to six hex bytes' char --utf8 E28
expect 2 'usage: opal char' char
expect 2 'usage: opal char' char U+0041 --utf8 41
# Several thousand code points in one call, one line each, in order.
args=$(seq 0 3999 | awk '{ printf "U+%04X ", $1 }')
# shellcheck disable=SC2086
many=$("$run" "$exe" char $args 2>&1 | tr -d '\r')
if [ "$(printf '%s\n' "$many" | wc -l)" -ne 4000 ] \
    || [ "$(printf '%s\n' "$many" | sed -n '1p;4000p' | cut -d' ' -f1 | tr '\n' ' ')" != "U+0000 U+0F9F " ] \
    || ! printf '%s\n' "$many" | grep -q '^U+0041 upper=U+0041 lower=U+0061 title=U+0041 utf8=41 props=14,28,46,50$'; then
    printf 'FAIL: opal char with 4000 code points\n%s\n' "$(printf '%s\n' "$many" | head -n 5)"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "opal tool: all checks passed"
