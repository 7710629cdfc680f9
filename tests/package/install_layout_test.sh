#!/bin/sh
# `cmake --install` into a scratch prefix puts each file where a Linux program's belong, the
# examples with their modes, and the installed program runs.
set -eu
build=${1:?usage: install_layout_test.sh BUILD SOURCE VERSION}
source=${2:?}
version=${3:?}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
failed=0
expect() {
  [ -e "$prefix/$1" ] || { echo "missing: $1"; failed=1; }
}
expect bin/harbelin
expect share/man/man1/harbelin.1.gz
expect share/doc/harbelin/README.md
expect share/doc/harbelin/copyright
expect share/doc/harbelin/changelog.Debian.gz
expect share/doc/harbelin/harbelin.hlp
expect share/doc/harbelin/examples/harbelin.hosts
[ -e "$prefix/share/doc/harbelin/examples/harbelin.hlp" ] && { echo "help file twice"; failed=1; }
# Every example, batch files included, arrives as it stands in the source, execute bits and all.
(cd "$source/examples" && find . -type f ! -name harbelin.hlp) | while read -r file; do
  installed="$prefix/share/doc/harbelin/examples/$file"
  if ! cmp -s "$source/examples/$file" "$installed"; then
    echo "example not installed as it is: $file"
    exit 1
  fi
  if [ -x "$source/examples/$file" ] && [ ! -x "$installed" ]; then
    echo "example lost its execute bit: $file"
    exit 1
  fi
done || failed=1
got=$("$prefix/bin/harbelin" --version)
[ "$got" = "Harbelin v$version" ] || { echo "installed harbelin --version said: $got"; failed=1; }
exit $failed
