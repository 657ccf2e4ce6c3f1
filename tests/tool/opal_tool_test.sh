#!/bin/sh
# The opal tool as a person or a script uses it: results on standard output,
# one value per line; questions by exit status; help on standard output with
# status 0; usage errors (status 2) and failures (status 1) on standard error.
# usage: opal_tool_test.sh WINE_RUNNER OPAL_EXE
run="$1"
exe="$2"
failures=0
out_file=$(mktemp)
err_file=$(mktemp)

fail() {
    printf 'FAIL: opal %s\n  %s\n  exit %s\n  stdout:\n%s\n  stderr:\n%s\n' "$args" "$1" "$got" \
        "$(cat "$out_file")" "$(cat "$err_file")"
    failures=$((failures + 1))
}

# opal ARGS...: runs the tool; $got is its exit status, $out_file and
# $err_file hold its standard output and error without carriage returns.
opal() {
    args="$*"
    "$run" "$exe" "$@" >"$out_file.raw" 2>"$err_file.raw"
    got=$?
    tr -d '\r' <"$out_file.raw" >"$out_file"
    tr -d '\r' <"$err_file.raw" >"$err_file"
}

# expect CODE PATTERN ARGS...: exit status CODE and PATTERN matching a line of
# standard output (status 0) or of standard error (any other status).
expect() {
    code=$1 pattern=$2
    shift 2
    opal "$@"
    where="$out_file"
    [ "$code" -eq 0 ] || where="$err_file"
    if [ "$got" != "$code" ] || ! grep -q -e "$pattern" "$where"; then
        fail "want exit $code and /$pattern/"
    fi
}

# exactly CODE TEXT ARGS...: exit status CODE, standard output exactly TEXT
# (one line, or nothing when TEXT is empty).
exactly() {
    code=$1 text=$2
    shift 2
    opal "$@"
    if [ "$got" != "$code" ] || [ "$(cat "$out_file")" != "$text" ]; then
        fail "want exit $code and exactly '$text' on standard output"
    fi
}

# ---- Results: one value per line; answers by exit status --------------------
exactly 0 'C:\docs\report.pdf' path combine 'C:\docs' report.pdf
exactly 0 '.pdf' path extension 'C:\docs\report.final.pdf'
exactly 0 'C:\docs\report' path removeextension 'C:\docs\report.txt'
exactly 0 'C:\docs' path removebackslash 'C:\docs\'
exactly 0 '\' path separator
exactly 0 '' path isrooted 'C:\docs'
exactly 1 '' path isrooted 'docs\a'
exactly 1 '' path relativeto 'C:\a' 'D:\b.txt'
# A refused operation names its cause.
expect 1 'path relativeto: no relative path between different drives (C: and D:)$' path relativeto 'C:\a' 'D:\b.txt'
expect 1 'no relative path between different drives (c: and D:)$' path relativeto 'c:\a' 'D:\b.txt'
expect 1 'no relative path between different volumes (\\\\srv\\share and C:)$' path relativeto '\\srv\share\a' 'C:\b'
expect 1 'path combine: both paths are empty$' path combine '' ''
expect 1 'path filename: the path is empty$' path filename ''
expect 1 'path quotespaces: the path holds no space$' path quotespaces 'C:\docs'
exactly 1 '' path combine '' ''
# An option-like argument after -- is an argument.
exactly 0 'C:\a\-x' path combine -- 'C:\a' -x
expect 0 'executable: .*opal.exe' info
expect 0 'library: .*OPal.dll' info
expect 0 'tracer:      level [0-9]*, output mode [0-9]*, log ' info
expect 0 'support:     .*bin (exists)' info
expect 0 'CMaps:       .*bin\\Resources\\CMap (does not exist)' info
expect 0 'fonts:       (none)' info
expect 0 '\\loc_probe\.dll$' load loc_probe
exactly 0 "$(dirname "$exe" | sed 's|^|Z:|; s|/|\\|g')\\loc_probe.dll" load --support loc_probe
expect 1 'opal load: loc_no_such_library: [A-Z]' load loc_no_such_library
expect 0 '^0000  68 65 6c 6c 6f 2c 20 72 65 73 6f 75 72 63 65 73  hello, resources' resource loc_resources.dll GREETING
expect 0 '^size:   5 bytes' resource loc_resources.dll '#42'
expect 1 'no RCDATA resource ONLYTEXT' resource loc_resources.dll ONLYTEXT
expect 0 '^OPal.dll [0-9]*\.[0-9]*\.[0-9]* .*OPal.dll$' --version
expect 0 '^opal [0-9]*\.[0-9]*\.[0-9]*$' --version
# The library's version query answers the version the tool was built with.
[ "$(sed -n 's/^opal \([0-9.]*\)$/\1/p' "$out_file")" = "$(sed -n 's/^OPal.dll \([0-9.]*\) .*/\1/p' "$out_file")" ] &&
    [ ! -s "$err_file" ] || fail 'want the same version for opal and OPal.dll, and nothing on standard error'
expect 2 '\-\-version takes no argument' --version extra
exactly 0 '900150983cd24fb0d6963f7d28e17f72' md5 abc
exactly 0 '66ddcd97cfdeabb2f6fb8a999b4bc76f' md5 --utf8 "$(printf '\303\251')"
expect 0 '^[0-9a-f]\{8\}-[0-9a-f]\{4\}-4[0-9a-f]\{3\}-[89ab][0-9a-f]\{3\}-[0-9a-f]\{12\}$' uuid
expect 0 '^[0-9a-f][0-9a-f]\( [0-9a-f][0-9a-f]\)\{15\}$' uuid --binary
expect 0 'milliseconds: 0' now
exactly 0 '04/15/23 10:30:00' pdfdate "D:20230415103000+02'00'"
# A text the library does not read as a date is a failure that says so.
for date in D:2023 garbage ''; do
    exactly 1 '' pdfdate "$date"
    expect 1 "opal pdfdate: '$date' is no PDF date the library reads" pdfdate "$date"
done
exactly 0 '63 61 66 e9 20 80' convert --to 1252 "$(printf 'caf\303\251 \342\202\254')"
exactly 0 "A$(printf '\303\251')" convert --from 12345 "41 e9"
expect 1 'no bytes in code page 12345' convert --to 12345 abc

# ---- Usage errors name the argument at fault ---------------------------------
expect 2 "unknown command 'frobnicate'" frobnicate
expect 2 'usage: opal COMMAND'
expect 2 "unknown option '--frobnicate'" --frobnicate
expect 2 'missing SECOND' path combine onlyone
expect 2 "unexpected argument 'three'" path combine one two three
expect 2 "unknown subcommand 'frobnicate'" path frobnicate x
expect 2 'missing SUBCOMMAND' temp
expect 2 "unknown command 'frobnicate'" help frobnicate
expect 2 "unknown subcommand 'frobnicate'" help trace frobnicate
# Numbers are checked.
expect 2 "WIDTH: not a number of pixels: 'abc'" path compactpath 'C:\a\b.txt' abc
expect 2 "WIDTH: not a number of pixels: '-5'" path compactpath -- 'C:\a\b.txt' -5
expect 2 "\-\-level: not a level: '99'" trace set --pid 4 --level 99
expect 2 "\-\-level: not a level: 'loud'" trace set --pid 4 --level loud
expect 2 "\-\-mode: not an output mode: '42'" trace set --pid 4 --mode 42
expect 2 "\-\-mode: not an output mode: '1'" trace set --pid 4 --mode=1
expect 2 "\-\-pid: not a process id: 'abc'" trace show --pid abc
expect 2 "\-\-pid: not a process id: '0'" trace set --pid 0 --level 1
expect 2 "option '\-\-level' needs a value L" trace set --pid 4 --level
expect 2 "option '\-\-recurse' takes no value" ls --recurse=1 'C:\'
expect 2 "option '\-\-hidden' given twice" ls --hidden --hidden 'C:\'
expect 2 "HEXBYTES: not pairs of hexadecimal digits other than 00: 'zz'" convert --from 1252 zz
expect 2 "\-\-to: not a code page: 'abc'" convert --to abc x
expect 2 'give one of \-\-to CP and \-\-from CP' convert --to 1252 --from 1252 x
expect 2 'missing TEXT' md5
expect 2 "missing NAME|#ID" resource loc_resources.dll
expect 2 'missing NAME' load

# ---- Help on every command and subcommand; an unknown option everywhere ------
verbs='info|ls|rmtree|char|path combine|path changeextension|path removeextension|path extension|path filename
path stem|path directoryname|path fullpath|path relativeto|path addbackslash|path quotespaces|path removebackslash
path compactpath|path isrooted|path isvalid|path separator|temp root|temp list|temp sweep|temp new|trace show
trace set|trace setup|trace test|md5|uuid|now|pdfdate|convert|alert|load|resource'
commands='info ls rmtree char path temp trace md5 uuid now pdfdate convert alert load resource'
IFS_saved=$IFS
IFS='|
'
for verb in $verbs; do
    IFS=$IFS_saved
    # shellcheck disable=SC2086
    for form in "help $verb" "$verb --help" "$verb -h"; do
        opal $form
        if [ "$got" != 0 ] || ! head -n1 "$out_file" | grep -q "^usage: opal $verb" || [ -s "$err_file" ]; then
            fail "want exit 0 and 'usage: opal $verb' first on standard output, nothing on standard error"
        fi
    done
    # shellcheck disable=SC2086
    expect 2 "opal $verb: unknown option '--bogus'" $verb --bogus
    IFS='|
'
done
IFS=$IFS_saved
for command in $commands; do
    for form in "help $command" "$command --help" "$command -h"; do
        # shellcheck disable=SC2086
        opal $form
        if [ "$got" != 0 ] || ! grep -q "^usage: opal $command" "$out_file" || [ -s "$err_file" ]; then
            fail "want exit 0 and the usage of $command on standard output"
        fi
    done
done
for form in help --help -h; do
    expect 0 '^usage: opal COMMAND' $form
done
# The overview names every command.
opal help
for command in $commands; do
    grep -q "^  $command " "$out_file" || fail "the overview does not name $command"
done

# ---- ls: one entry per line, folders with a final backslash ------------------
# rmtree keeps the ground under the tool: it refuses these and deletes
# nothing. The tool runs inside a scratch tree, so that a refusal that did
# not happen could only cost that tree.
scratch=$(mktemp -d)
mkdir -p "$scratch/inner/keep" "$scratch/inner/--help" "$scratch/list/sub"
: >"$scratch/list/a.txt"
winscratch="Z:$(printf '%s' "$scratch" | sed 's|/|\\|g')"
opal ls --recurse "$winscratch\\list"
if [ "$got" != 0 ] || [ "$(sort "$out_file" | tr '\n' '|')" != "$winscratch\\list\\a.txt|$winscratch\\list\\sub\\|" ]; then
    fail "want the folder with a final backslash and the file, one per line"
fi
exactly 0 2 ls --count --recurse "$winscratch\\list"
# Without --recurse: the folder's own subfolders, then its files, and
# nothing below them; the pattern filters files only.
mkdir -p "$scratch/list/sub/deeper" "$scratch/list/zsub"
: >"$scratch/list/sub/below.txt"
: >"$scratch/list/b.log"
opal ls "$winscratch\\list"
want="$winscratch\\list\\sub\\|$winscratch\\list\\zsub\\|$winscratch\\list\\a.txt|$winscratch\\list\\b.log|"
[ "$got" = 0 ] && [ "$(tr '\n' '|' <"$out_file")" = "$want" ] || fail "want the subfolders, then the files"
opal ls "$winscratch\\list" '*.txt'
want="$winscratch\\list\\sub\\|$winscratch\\list\\zsub\\|$winscratch\\list\\a.txt|"
[ "$got" = 0 ] && [ "$(tr '\n' '|' <"$out_file")" = "$want" ] || fail "want every subfolder and the matching file"
exactly 0 4 ls --count "$winscratch\\list"
rm -r "$scratch/list/sub/deeper" "$scratch/list/zsub" "$scratch/list/sub/below.txt" "$scratch/list/b.log"
expect 1 'missing: folder not found' ls "$winscratch\\missing"
expect 1 'deeper: folder not found' ls "$winscratch\\missing\\deeper"
# Failures carry the system's message (Wine's words differ from Windows').
expect 1 'a.txt: [A-Z][a-z]' ls "$winscratch\\list\\a.txt"

cd "$scratch/inner" || exit 1
expect 1 "refusing to remove '.' or '..'" rmtree .
expect 1 "refusing to remove '.' or '..'" rmtree "$winscratch\\inner\\keep\\.."
expect 1 'refusing to remove a drive root' rmtree 'C:\'
expect 1 'refusing to remove the current directory or a folder holding it' rmtree "$winscratch\\inner"
expect 1 'refusing to remove the current directory or a folder holding it' rmtree "$winscratch"
expect 1 'missing: [A-Z][a-z]' rmtree "$winscratch\\inner\\missing"
[ -d "$scratch/inner/keep" ] || { echo "FAIL: a refused rmtree deleted something"; failures=$((failures + 1)); }
# An option is never taken for a path: a folder named --help stays.
expect 0 '^usage: opal rmtree' rmtree --help
expect 2 "unknown option '--keep'" rmtree --keep
[ -d "$scratch/inner/--help" ] || { echo "FAIL: opal rmtree --help deleted ./--help"; failures=$((failures + 1)); }
exactly 0 '' rmtree -- --help
[ -d "$scratch/inner/--help" ] && { echo "FAIL: opal rmtree -- --help kept ./--help"; failures=$((failures + 1)); }
exactly 0 '' rmtree "$winscratch\\inner\\keep"
[ -d "$scratch/inner/keep" ] && { echo "FAIL: opal rmtree kept a folder"; failures=$((failures + 1)); }
cd / || exit 1
rm -rf "$scratch"

# ---- OPal.dll is loaded at the first call of one of its functions ----------
# A copy of the tool without the library beside it: the commands that need
# none of it work (so nothing of the library, its load sweep included, runs
# before them), the others fail with the system's reason.
lonely=$(mktemp -d)
bin=$(dirname "$exe")
for dll in "$bin"/*.dll; do
    [ "$(basename "$dll")" = OPal.dll ] || cp "$dll" "$lonely/"
done
cp "$exe" "$lonely/opal.exe"
exe_saved=$exe
exe="$lonely/opal.exe"
expect 0 '^U+0041 ' char U+0041
expect 0 'OrvexSoft$' temp root
exactly 0 '' trace setup "opal_tool_test_$$" --off
mkdir -p "$lonely/root/pid_4294967294"
exactly 0 "keep - Z:$(printf '%s' "$lonely" | sed 's|/|\\|g')\\root\\pid_4294967294" temp list "Z:$lonely/root"
expect 1 'cannot use OPal.dll (opal_Path_Combine): [A-Z]' path combine a b
exe=$exe_saved
rm -rf "$lonely"

# ---- opal char: one line per code point, exactly in this form ----------------
# Literal characters reach the program through Wine in a UTF-8 locale.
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
expect 0 '^U+002D upper=U+002D ' char -- -
expect 2 "CP: not a code point: 'ab'" char ab
expect 2 'not a code point' char U+80000000
expect 2 'not one to six hex bytes' char --utf8 80808080808080
expect 2 'not one to six hex bytes' char --utf8 E28
expect 2 'usage: opal char' char
expect 2 'not both' char U+0041 --utf8 41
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

rm -f "$out_file" "$err_file" "$out_file.raw" "$err_file.raw"
[ "$failures" -eq 0 ] || exit 1
echo "opal tool: all checks passed"
