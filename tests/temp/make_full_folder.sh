#!/bin/sh
# Makes DIR (inside the Wine prefix's C:) hold all 65,535 names the system's
# GetTempFileNameW has for the stem "ful": ful1.tmp to fulffff.tmp, each one
# byte long, so that a name handed back as new shows by its size. Made from
# the Linux side, where this takes a moment instead of minutes.
set -e
dir=$1
[ -n "$dir" ] || { echo "usage: $0 DIR" >&2; exit 2; }
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
seq 1 65535 | awk '{ printf "ful%x.tmp\n", $1 }' | xargs truncate -s 1
