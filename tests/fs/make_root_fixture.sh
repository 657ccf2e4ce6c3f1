#!/bin/sh
# A drive of the tests' own: R: in the prefix names a folder with a file and
# a folder in it, so that a delete of a drive root can be tried where an
# emptied root would cost nothing else.
# usage: make_root_fixture.sh PREFIX
set -e
prefix="$1"
rm -rf "$prefix/drive_c/opal-root-fixture"
mkdir -p "$prefix/drive_c/opal-root-fixture/sub"
echo kept > "$prefix/drive_c/opal-root-fixture/kept.txt"
ln -sfn ../drive_c/opal-root-fixture "$prefix/dosdevices/r:"
