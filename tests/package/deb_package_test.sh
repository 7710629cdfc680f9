#!/bin/sh
# `cpack -G DEB` makes harbelin_VERSION_ARCH.deb with its library dependencies computed, lrzsz
# recommended, and the program, the man page and the examples in it; dpkg installs it into a
# scratch root, where the program runs. Skipped (77), saying why, without dpkg or root.
set -eu
build=${1:?usage: deb_package_test.sh BUILD SOURCE VERSION}
source=${2:?}
version=${3:?}
for program in dpkg dpkg-deb dpkg-shlibdeps cpack; do
  if ! command -v "$program" >/dev/null; then
    echo "skipped: $program is not installed (setup.sh installs dpkg-dev)"
    exit 77
  fi
done
if [ "$(id -u)" != 0 ]; then
  echo "skipped: installing with dpkg into a scratch root needs root"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cpack -G DEB -B "$scratch/out" --config "$build/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb="$scratch/out/harbelin_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "no $deb; cpack made:"; ls "$scratch/out"; exit 1; }

failed=0
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libncursesw6 libtelnet2 libssh-4; do
  echo "$depends" | grep -q "$library" || { echo "Depends lacks $library: $depends"; failed=1; }
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = lrzsz ] || { echo "Recommends: $recommends"; failed=1; }
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/harbelin ./usr/share/man/man1/harbelin.1 \
    ./usr/share/doc/harbelin/README.md ./usr/share/doc/harbelin/harbelin.hlp; do
  echo "$contents" | grep -q " $file\$" || { echo "not in the package: $file"; failed=1; }
done
# Every example of the source tree, the batch files executable.
for file in $(cd "$source/examples" && find . -type f ! -name harbelin.hlp | sed 's|^\./||'); do
  line=$(echo "$contents" | grep " ./usr/share/doc/harbelin/examples/$file\$") ||
    { echo "not in the package: examples/$file"; failed=1; continue; }
  if [ -x "$source/examples/$file" ]; then
    case "$line" in -rwx*) ;; *) echo "not executable in the package: $line"; failed=1 ;; esac
  fi
done

# A root of its own with an empty dpkg database: the package is installed there as on a real
# system (its libraries are the host's, so their packages are not asked for).
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
touch "$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --log=/dev/null -i "$deb" >"$scratch/dpkg.log" 2>&1 ||
  { cat "$scratch/dpkg.log"; exit 1; }
status=$(dpkg --root="$root" -s harbelin | sed -n 's/^Status: //p')
[ "$status" = "install ok installed" ] || { echo "dpkg status: $status"; failed=1; }
got=$("$root/usr/bin/harbelin" --version)
[ "$got" = "Harbelin v$version" ] || { echo "installed harbelin --version said: $got"; failed=1; }
exit $failed
