#!/bin/sh
# Where Harbelin stands against each of its limits, every limit measured in the same run on the
# same machine: one line each, NAME VALUE LIMIT RATIO (RATIO = VALUE / LIMIT).
#   *-mbs       MB/s against the reference on the same path (a plain reader of the same pty,
#               lrzsz rx for XModem 1K, direct lrzsz for the relay): met at RATIO >= 1, or as
#               the line says
#   the others  costs and delays against their most (CPU-s/MiB, ms, CPU share, wake-ups a
#               second): met at RATIO <= 1
# The floods, the keys and the idle program are bench/flood.py's (its environment applies);
# XModem is bench_xmodem, the console's idle wait bench/bench_idle_wait.sh, and the relay
# bench/relay_vs_direct where it exists. The details go to a log, named at the end.
#
#   bench/limits.sh [BUILD_DIR]    (a release build with harbelin, bench_xmodem, console_check)
set -u
build=${1:-build}
here=$(dirname "$(readlink -f "$0")")
log=$(mktemp "${TMPDIR:-/tmp}/harbelin-limits.XXXXXX")

printf '%-28s %10s %10s %7s\n' NAME VALUE LIMIT RATIO
python3 "$here/flood.py" speed "$build" 2>>"$log"
python3 "$here/flood.py" keys "$build" 2>>"$log"
python3 "$here/flood.py" idle "$build" 2>>"$log"

relay=
for name in relay_vs_direct relay_vs_direct.sh relay_vs_direct.py; do
  [ -z "$relay" ] && [ -f "$here/$name" ] && relay=$here/$name
done
case $relay in
  "") echo "relay: bench/relay_vs_direct is not on this branch: skipped" ;;
  *.py) python3 "$relay" "$build" 2>>"$log" ;;
  *) sh "$relay" "$build" 2>>"$log" ;;
esac

if [ -x "$build/bench/bench_xmodem" ]; then
  "$build/bench/bench_xmodem" --benchmark_format=json 2>>"$log" | python3 -c '
import json, sys
rate = {b["name"].split("/")[0]: b["MB_per_s"] for b in json.load(sys.stdin)["benchmarks"]}
h, rx = rate["BM_XModem1KReceive"], rate["BM_LrzszRx"]
print("%-28s %10.4f %10.4f %7.2f" % ("xmodem-1k-mbs", h, rx, h / rx))'
else
  echo "xmodem: no $build/bench/bench_xmodem: skipped"
fi

if [ -x "$build/tests/e2e/console_check" ]; then
  sh "$here/bench_idle_wait.sh" "$build" 10 2>>"$log" | tee -a "$log" |
    awk '/^idle for/ { w = $(NF - 2); sub(/\(/, "", w)
      printf "%-28s %10.4f %10.4f %7.2f\n", "console-idle-wakeups-per-s", w, 2, w / 2 }'
else
  echo "console idle: no $build/tests/e2e/console_check: skipped"
fi
echo "details: $log"
