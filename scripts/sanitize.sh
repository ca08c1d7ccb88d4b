#!/usr/bin/env bash
# The whole test suite (unit and end-to-end tests) with every program and
# test built under AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-asan/ (BUILD_DIR overrides), the build scripts/sanitizer_build.sh
# makes and scripts/fuzz.sh fuzzes from. Any sanitizer report fails the test
# it shows up in: undefined behaviour stops the program like a crash, and a
# leak makes a unit test fail. Arguments go to ctest (-R door ...); JOBS
# sets how many compile and run at once.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

export BUILD_DIR=${BUILD_DIR:-build-asan}
# The sanitizer runtimes read these in every program the tests start, the
# door in tmux included. Programs end through exit(), so leak checking
# covers them too.
# Reports also go to files, so that one from a program in tmux, whose
# screen no test reads at that moment, still fails the run.
case $BUILD_DIR in
  /*) reports=$BUILD_DIR/sanitizer-reports ;;
  *) reports=$root/$BUILD_DIR/sanitizer-reports ;;
esac
rm -rf "$reports"
mkdir -p "$reports"
# Tests that set the clock run the door under faketime, an LD_PRELOAD library
# that ASan would otherwise refuse to start behind.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:verify_asan_link_order=0:log_path=$reports/asan}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan}
status=0
scripts/sanitizer_build.sh
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "${JOBS:-$(nproc)}" "$@" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  echo "Sanitizer reports:" >&2
  for report in "$reports"/*; do
    echo "--- $report" >&2
    head -n 40 "$report" >&2
  done
  status=1
fi
exit "$status"
