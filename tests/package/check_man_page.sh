#!/bin/sh
# The man page passes the strictest lint at hand without a message: mandoc's (every level, style
# included) and groff's (all warnings). Skipped (77) when neither program is installed.
page=${1:?usage: check_man_page.sh PAGE}
checked=0
failed=0
if command -v mandoc >/dev/null; then
  out=$(mandoc -T lint -W all "$page" 2>&1) || failed=1
  [ -n "$out" ] && { printf '%s\n' "$out"; failed=1; }
  checked=1
fi
if command -v groff >/dev/null; then
  out=$(groff -man -ww -z "$page" 2>&1) || failed=1
  [ -n "$out" ] && { printf '%s\n' "$out"; failed=1; }
  checked=1
fi
if [ "$checked" = 0 ]; then
  echo "skipped: neither mandoc nor groff is installed (setup.sh installs mandoc)"
  exit 77
fi
exit $failed
