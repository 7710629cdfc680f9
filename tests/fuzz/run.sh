#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each for a number of executions or of seconds, keeping a corpus per target under the
# build directory, so that a later run goes on from what an earlier one found.
#
#   tests/fuzz/run.sh [--runs N | --seconds S] [--jobs J] [--build DIR] [TARGET...]
#
#   --runs N      executions per target (default 1000000)
#   --seconds S   seconds per target instead of a number of executions
#   --jobs J      targets run at the same time, and build jobs (default 6)
#   --build DIR   the build directory (default build-fuzz in the source tree)
#   TARGET        fuzz_ansi, fuzz_modem_commands, ... (default: every tests/fuzz/fuzz_*.cpp)
#
# Under DIR: fuzz-corpus/TARGET (the corpus), fuzz-artifacts/TARGET/ (crashing inputs, named
# by libFuzzer: crash-*, leak-*, timeout-*), fuzz-logs/TARGET.log. At the end a table gives
# each target's executions and seconds; the exit status is 1 when any target failed.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
runs=1000000
seconds=""
jobs=6
build="$source_dir/build-fuzz"
targets=()

usage() {
  sed -n '6,12p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=${2:?}; seconds=""; shift 2 ;;
    --seconds) seconds=${2:?}; shift 2 ;;
    --jobs) jobs=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    -h|--help) usage ;;
    -*) echo "run.sh: unknown option $1" >&2; usage ;;
    *) targets+=("$1"); shift ;;
  esac
done

if [ ${#targets[@]} -eq 0 ]; then
  for source in "$source_dir"/tests/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi
for target in "${targets[@]}"; do
  if [ ! -f "$source_dir/tests/fuzz/$target.cpp" ]; then
    echo "run.sh: no fuzz target $target (tests/fuzz/$target.cpp)" >&2
    exit 2
  fi
done
command -v clang++ >/dev/null || { echo "run.sh: clang++ not found (setup.sh installs it)" >&2; exit 2; }

mkdir -p "$build/fuzz-logs"
echo "+ configure $build (clang, HARBELIN_FUZZ, ASan+UBSan)"
CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DHARBELIN_FUZZ=ON -DHARBELIN_SANITIZE=ON >"$build/fuzz-logs/configure.log" 2>&1 ||
  { cat "$build/fuzz-logs/configure.log" >&2; exit 1; }
echo "+ build ${targets[*]}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >"$build/fuzz-logs/build.log" 2>&1 ||
  { tail -50 "$build/fuzz-logs/build.log" >&2; exit 1; }

limit="-runs=$runs"
[ -n "$seconds" ] && limit="-max_total_time=$seconds"
# Any report of either sanitizer ends the input as a crash; libFuzzer keeps the input.
export ASAN_OPTIONS="abort_on_error=1:symbolize=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

run_target() {
  local target=$1
  local corpus="$build/fuzz-corpus/$target" artifacts="$build/fuzz-artifacts/$target/"
  mkdir -p "$corpus" "$artifacts"
  if [ -z "$(ls -A "$corpus")" ]; then
    HARBELIN_FUZZ_SEEDS="$corpus" "$build/tests/fuzz/$target" >/dev/null
  fi
  # -timeout: an input that takes 10 s is a hang and counts as a failure.
  local start=$SECONDS code=0
  rm -f "$build/fuzz-logs/$target.status"
  "$build/tests/fuzz/$target" "$limit" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$corpus" >"$build/fuzz-logs/$target.log" 2>&1 || code=$?
  echo "$code $((SECONDS - start))" >"$build/fuzz-logs/$target.status"
}

echo "+ run ${targets[*]} ($limit, $jobs at a time)"
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait

failed=0
printf '%-28s %14s %9s %10s  %s\n' target executions seconds corpus result
for target in "${targets[@]}"; do
  log="$build/fuzz-logs/$target.log"
  { read -r code elapsed <"$build/fuzz-logs/$target.status"; } 2>/dev/null || code=1
  executions=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -1)
  corpus=$(ls "$build/fuzz-corpus/$target" | wc -l)
  if [ "$code" = 0 ]; then
    result=clean
  else
    failed=1
    artifact=$(ls -t "$build/fuzz-artifacts/$target/" 2>/dev/null | head -1)
    result="FAILED (exit $code${artifact:+, $build/fuzz-artifacts/$target/$artifact}; see $log)"
  fi
  printf '%-28s %14s %9s %10s  %s\n' "$target" "${executions:--}" "${elapsed:--}" "$corpus" "$result"
done
exit $failed
