#!/bin/sh
# Runs every benchmark program of each target's build tree under Wine (the
# x86 build in its 32-bit prefix, the x64 build in its 64-bit one) and
# writes bench/RESULTS.md and the README's tables, one per target, from their
# results. Usage: [ARCH="x86 x64"] bench/run.sh BUILD_DIR [PROGRAM_FILTER]
# (the x86 tree is BUILD_DIR, the x64 tree BUILD_DIR/x64; a target whose
# tree is not there is left out).
set -eu
# Wine's Z: drive is the Unix root in every prefix: the programs write
# their results to Z:\PATH.
top=$(cd "$1" && pwd)
filter=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
sections=""
for arch in ${ARCH:-x86 x64}; do
    case $arch in
        x86) build=$top bits=32 ;;
        x64) build=$top/x64 bits=64 ;;
        *) echo "bench: unknown target $arch"; exit 2 ;;
    esac
    [ -x "$build/wine-run.sh" ] || { echo "bench: no $arch build in $build, left out"; continue; }
    out="$build/bench"
    # A run of some programs (a filter) keeps the results of the others.
    mkdir -p "$out"
    sections="$sections $arch=$out"

    # Where the figures came from.
    cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1)
    cat >"$out/machine.txt" <<INFO
cpu=${cpu:-unknown} ($(nproc) threads)
system=$(uname -sr)
wine=$(wine --version 2>/dev/null || echo unknown), $bits-bit prefix
commit=$(git -C "$here/.." describe --always --dirty 2>/dev/null || echo unknown)
date=$(date -u '+%Y-%m-%d %H:%M UTC')
INFO

    # The temporary-file figures need folders of 10, 20,000 and 100,000 files,
    # one for each side; they are made from the Linux side, since a Windows
    # program takes minutes for them (under Wine every new name is looked up
    # through the whole folder), and removed at the end.
    prefix=$(sed -n "s/^export WINEPREFIX='\(.*\)'\$/\1/p" "$build/wine-run.sh")
    files_root="$prefix/drive_c/opal-bench-files"
    roots="${roots:-} $files_root"
    trap 'rm -rf $roots' EXIT
    for files in 10 20000 100000; do
        for side in opal platform; do
            folder="$files_root/$files/$side"
            rm -rf "$folder" && mkdir -p "$folder"
            (cd "$folder" && seq 1 "$files" | awk '{ printf "f%d.dat\n", $1 }' | xargs touch)
        done
    done
    export OPAL_BENCH_FILES='C:\opal-bench-files'

    for program in "$build"/bin/bench_*.exe; do
        name=$(basename "$program" .exe)
        case "$name" in *"$filter"*) ;; *) continue ;; esac
        echo "bench: $arch $name"
        rm -f "$out/$name.json" "$out/$name.txt"
        # Medians of 15 rounds, the rounds of all figures interleaved in random
        # order so that a slow moment of the machine does not fall on one side
        # only; the delete figures set their own rounds.
        "$build/wine-run.sh" "$program" --benchmark_repetitions=15 --benchmark_min_time=0.1 \
            --benchmark_enable_random_interleaving=true \
            --benchmark_report_aggregates_only=true --benchmark_out_format=json \
            --benchmark_out="Z:$(echo "$out/$name.json" | tr / '\\')" \
            >"$out/$name.txt" 2>&1 || { echo "bench: $name failed, see $out/$name.txt"; tail -n 20 "$out/$name.txt"; exit 1; }
    done
done
[ -n "$sections" ] || { echo "bench: no build tree to measure"; exit 1; }
# shellcheck disable=SC2086
python3 "$here/report.py" "$here/RESULTS.md" "$here/../README.md" $sections
