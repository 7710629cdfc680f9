#!/bin/sh
# lintian, pedantic and with its informational and experimental tags, finds no error and no
# warning in the .deb that deb_build made, and no other tag but those accepted below, each for
# its reason. Skipped (77), saying why, without lintian.
set -eu
out=${1:?usage: lintian_test.sh DEB_DIR PACKAGE_VERSION FORTIFIED(yes|no)}
version=${2:?}
fortified=${3:?}
if ! command -v lintian >/dev/null; then
  echo "skipped: lintian is not installed (setup.sh installs it)"
  exit 77
fi
. "$(dirname "$0")/shared_deb.sh"

# The menu bar's "Miscelaneous" is the program's own title, spelt as it has always been.
accepted="spelling-error-in-binary"
# A sanitizer build, or one without optimisation, has no fortified libc functions to call.
[ "$fortified" = yes ] || accepted="$accepted hardening-no-fortify-functions"

status=0
report=$(lintian --pedantic --display-info --display-experimental --fail-on error,warning \
  "$deb" 2>/dev/null) || status=$?
[ -n "$report" ] && printf '%s\n' "$report"
[ "$status" = 0 ] || { echo "lintian failed (status $status)"; exit 1; }
failed=0
for tag in $(printf '%s\n' "$report" | sed -n 's/^[A-Z]: harbelin[^:]*: \([^ ]*\).*/\1/p'); do
  case " $accepted " in
    *" $tag "*) ;;
    *) echo "not accepted: $tag"; failed=1 ;;
  esac
done
exit $failed
