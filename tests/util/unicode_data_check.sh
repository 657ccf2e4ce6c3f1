#!/bin/sh
# The committed Unicode tables and licence are what the generator writes from
# the data file, and the generator refuses any other data file.
# usage: unicode_data_check.sh PYTHON DATA_FILE PROJECT_DIR WORK_DIR
python=$1 data=$2 project=$3 work=$4
if [ ! -f "$data" ]; then
    echo "skipped: the UCD 5.1.0 data file is not at $data"
    exit 77
fi
generator="$project/tools/ucd/generate_unicode_data.py"
rm -rf "$work" && mkdir -p "$work/out" "$work/altered" || exit 1
"$python" "$generator" --data "$data" --output "$work/out/unicode_data.cpp" >/dev/null || exit 1
status=0
for f in unicode_data.cpp unicode_data.LICENSE.txt; do
    if ! cmp -s "$project/src/util/$f" "$work/out/$f"; then
        echo "FAIL: src/util/$f is not what tools/ucd/generate_unicode_data.py writes; run it again"
        diff -u "$project/src/util/$f" "$work/out/$f" | head -n 40
        status=1
    fi
done

# One changed byte in a copy of the file: refused, nothing written.
sed '1s/^0000;<control>/0000;<contrul>/' "$data" >"$work/altered/UnicodeData.txt"
cp "$(dirname "$data")/LICENSE" "$work/altered/LICENSE"
if "$python" "$generator" --data "$work/altered/UnicodeData.txt" --output "$work/altered/unicode_data.cpp" \
        >"$work/altered/log" 2>&1 || [ -e "$work/altered/unicode_data.cpp" ] \
        || ! grep -q 'SHA-256' "$work/altered/log"; then
    echo "FAIL: the generator did not refuse an altered data file:"
    cat "$work/altered/log"
    status=1
fi
[ "$status" -eq 0 ] && echo "unicode data: the committed tables are up to date"
exit "$status"
