#!/bin/sh
# Idle cost of the real console's blocking wait: runs console_check (which waits for keys and
# wakes once a second for its clock, as the status line does) in a detached tmux pane for a
# while and prints the CPU time and the wakeups it used; then floods its screen with 20000
# lines, testing the keyboard after every byte, and prints how long that took.
#
#   bench/bench_idle_wait.sh [BUILD_DIR] [SECONDS]
set -eu
build=${1:-build}
seconds=${2:-10}
check="$build/tests/e2e/console_check"
[ -x "$check" ] || { echo "no $check: build the console_check target first" >&2; exit 1; }
command -v tmux >/dev/null || { echo "tmux is not installed" >&2; exit 1; }

dir=$(mktemp -d)
socket="harbelin-bench-idle-$$"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$dir"; }
trap cleanup EXIT

tmux -u -f /dev/null -L "$socket" new-session -d -x 80 -y 25 \
  "env TERM=xterm-256color $check --pidfile $dir/pid"
i=0
while [ ! -s "$dir/pid" ] && [ $i -lt 100 ]; do sleep 0.05; i=$((i + 1)); done
pid=$(cat "$dir/pid")
sleep 1  # let start-up finish before measuring

# CPU time in nanoseconds from schedstat (finer than the clock ticks of stat).
cpu_ns() { awk '{ print $1 }' "/proc/$pid/schedstat"; }
switches() { awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { n += $2 } END { print n }' "/proc/$pid/status"; }
cpu0=$(cpu_ns); switches0=$(switches)
sleep "$seconds"
cpu1=$(cpu_ns); switches1=$(switches)

awk -v ns="$((cpu1 - cpu0))" -v s="$seconds" -v w="$((switches1 - switches0))" 'BEGIN {
  cpu = ns / 1e9
  printf "idle for %d s: %.4f CPU seconds (%.4f%% of a core), %d wakeups (%.1f a second)\n",
         s, cpu, 100 * cpu / s, w, w / s
}'

tmux -L "$socket" send-keys C-f
i=0
until tmux -L "$socket" capture-pane -p | grep -q '^Flooded'; do
  [ $i -lt 200 ] || { echo "the flood did not finish" >&2; exit 1; }
  sleep 0.05; i=$((i + 1))
done
tmux -L "$socket" capture-pane -p | grep '^Flooded'
