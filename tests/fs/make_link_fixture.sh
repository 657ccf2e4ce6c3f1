#!/bin/sh
# Makes the link fixture of fs_tests in DIR (inside the Wine prefix's C:):
#   outside/  o1.txt README deep/o2.txt     the folder the links point to
#   tree/     t.txt sub/s.txt link -> ../outside sub/abslink -> DIR/outside
#   rootlink -> outside                     a link given as the tree itself
# Made anew each run: the delete test removes what it may.
set -e
dir=$1
[ -n "$dir" ] || { echo "usage: $0 DIR" >&2; exit 2; }
rm -rf "$dir"
mkdir -p "$dir/outside/deep" "$dir/tree/sub"
echo o1 > "$dir/outside/o1.txt"
echo readme > "$dir/outside/README"
echo o2 > "$dir/outside/deep/o2.txt"
echo t > "$dir/tree/t.txt"
echo s > "$dir/tree/sub/s.txt"
ln -s ../outside "$dir/tree/link"
ln -s "$dir/outside" "$dir/tree/sub/abslink"
ln -s outside "$dir/rootlink"
