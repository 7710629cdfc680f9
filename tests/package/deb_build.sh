#!/bin/sh
# Makes the .deb that the package tests share, with `cpack -G DEB` as the README does, into OUT
# (emptied first). Without dpkg's tools it cannot be made: OUT/skipped says why, and the tests
# that need the package skip with that reason.
set -eu
build=${1:?usage: deb_build.sh BUILD OUT CPACK}
out=${2:?}
cpack=${3:?}
rm -rf "$out"
mkdir -p "$out"
for program in dpkg dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$program" >/dev/null; then
    echo "skipped: $program is not installed (setup.sh installs dpkg-dev)" | tee "$out/skipped"
    exit 77
  fi
done
"$cpack" -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
# The staged tree is a second copy of everything packed.
rm -rf "$out/_CPack_Packages"
ls "$out"
