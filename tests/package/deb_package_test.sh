#!/bin/sh
# The .deb that deb_build made has its library dependencies computed, lrzsz and ncurses-term recommended, the
# program, the compressed manual page, the copyright file and the Debian changelog, and the
# examples in it; dpkg installs it into a scratch root, where the program runs. Skipped (77),
# saying why, without dpkg or root.
set -eu
out=${1:?usage: deb_package_test.sh DEB_DIR SOURCE PACKAGE_VERSION PROGRAM_VERSION}
source=${2:?}
version=${3:?}
program_version=${4:?}
. "$(dirname "$0")/shared_deb.sh"
if [ "$(id -u)" != 0 ]; then
  echo "skipped: installing with dpkg into a scratch root needs root"
  exit 77
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=0
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libncursesw6 libtelnet2 libssh-4 libssl3; do
  echo "$depends" | grep -q "$library" || { echo "Depends lacks $library: $depends"; failed=1; }
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = "lrzsz, ncurses-term" ] || { echo "Recommends: $recommends"; failed=1; }
contents=$(dpkg-deb -c "$deb")
doc=./usr/share/doc/harbelin
for file in ./usr/bin/harbelin ./usr/share/man/man1/harbelin.1.gz $doc/README.md $doc/harbelin.hlp \
    $doc/copyright $doc/changelog.Debian.gz; do
  echo "$contents" | grep -q " $file\$" || { echo "not in the package: $file"; failed=1; }
done
# Every example of the source tree, the batch files executable.
for file in $(cd "$source/examples" && find . -type f ! -name harbelin.hlp | sed 's|^\./||'); do
  line=$(echo "$contents" | grep " $doc/examples/$file\$") ||
    { echo "not in the package: examples/$file"; failed=1; continue; }
  if [ -x "$source/examples/$file" ]; then
    case "$line" in -rwx*) ;; *) echo "not executable in the package: $line"; failed=1 ;; esac
  fi
done

files="$scratch/files"
dpkg-deb -x "$deb" "$files"
doc="$files/usr/share/doc/harbelin"
# Compressed as gzip -9n does: no name and no time in the header (flags and time all zero), the
# best compression (extra flags 2), and the text of the source within.
for pair in "docs/harbelin.1 usr/share/man/man1/harbelin.1.gz" \
    "packaging/changelog usr/share/doc/harbelin/changelog.Debian.gz"; do
  set -- $pair
  [ -f "$files/$2" ] || continue
  header=$(od -An -tu1 -j3 -N6 "$files/$2" | tr -s ' ')
  [ "$header" = " 0 0 0 0 0 2" ] || { echo "$2: not as gzip -9n writes it: $header"; failed=1; }
  gzip -dc "$files/$2" | cmp -s - "$source/$1" || { echo "$2: not $1"; failed=1; }
done
# The copyright file is in the machine-readable format, gives the MIT licence in LICENSE's words,
# and names each library package the program depends on, but for the compiler's run-time.
copyright="$doc/copyright"
if [ -f "$copyright" ]; then
  head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    { echo "copyright: no Format line of the machine-readable format"; failed=1; }
  grep -qx 'License: MIT' "$copyright" || { echo "copyright: no MIT licence"; failed=1; }
  sed -n '/^Permission/,$p' "$source/LICENSE" | grep -v '^$' | while IFS= read -r line; do
    grep -qxF " $line" "$copyright" || { echo "copyright lacks LICENSE's line: $line"; exit 1; }
  done || failed=1
  for package in $(echo "$depends" | sed 's/([^)]*)//g; s/,/ /g'); do
    case "$package" in libc6 | libgcc-s1 | libstdc++6 | libasan* | libubsan* | libtsan*) continue ;; esac
    grep -q "($package[,)]\|, $package[,)]" "$copyright" ||
      { echo "copyright does not name $package, a dependency"; failed=1; }
  done
fi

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
[ "$got" = "Harbelin v$program_version" ] || { echo "installed harbelin --version said: $got"; failed=1; }
exit $failed
