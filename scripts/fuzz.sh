#!/usr/bin/env bash
# Fuzzes every reader of outside data with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS is the time per target (default 60); without TARGETs every target
# under fuzz/targets/ runs, as many at once as there are cores (JOBS
# overrides). The targets come from the sanitizer build of
# scripts/sanitizer_build.sh in build-asan/ (BUILD_DIR overrides), the one
# scripts/sanitize.sh tests, so after that nothing is built again.
# Each target grows its own corpus in BUILD_DIR/corpus/<target>/ from the
# seeds in fuzz/corpus/<target>/. An input that crashes, leaks, hangs or
# breaks an invariant is left in BUILD_DIR/artifacts/; copy it into
# fuzz/regressions/<target>/ with the fix, and fuzz_regressions_test of the
# normal build runs it from then on. Exit status 1 when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

seconds=${1:-60}
shift || true
build=${BUILD_DIR:-build-asan}
case $build in /*) ;; *) build=$root/$build ;; esac

BUILD_DIR=$build scripts/sanitizer_build.sh fuzzers

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for source in fuzz/targets/*.cc; do
    name=$(basename "$source" .cc)
    [ -x "$build/bin/fuzz_$name" ] && targets+=("$name")
  done
fi

mkdir -p "$build/artifacts" "$build/logs"
# The build links the shared ASan runtime (see CMakeLists.txt), which
# libFuzzer's own C++ library comes in front of; that order is harmless.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:verify_asan_link_order=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

run_one() {
  local name=$1 log=$build/logs/$1.log
  mkdir -p "$build/corpus/$name"
  local status=0
  "$build/bin/fuzz_$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name-" \
    "$build/corpus/$name" "$root/fuzz/corpus/$name" >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  if [ "$status" -eq 0 ]; then
    printf '%-24s ok      %12s executions\n' "$name" "${runs:-?}"
  else
    printf '%-24s FAILED  %12s executions, see %s\n' "$name" "${runs:-?}" "$log"
    grep -m 3 -E 'invariant broken|ERROR: |runtime error' "$log" | sed 's/^/    /' || true
  fi
  return "$status"
}
export -f run_one
export build seconds root

jobs=${JOBS:-$(nproc)}
echo "Fuzzing ${#targets[@]} targets for ${seconds}s each, $jobs at once"
summary=$build/summary.txt
status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} | tee "$summary" ||
  status=$?
passed=$(grep -c ' ok ' "$summary" || true)
failed=$(( ${#targets[@]} - passed ))
if [ "$status" -eq 0 ] && [ "$failed" -eq 0 ]; then
  echo "No faults found."
else
  echo "Faults found: inputs in $build/artifacts/" >&2
fi
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$status" -eq 0 ]
