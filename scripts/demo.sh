#!/usr/bin/env bash
# Builds YAKKA and runs the door on the bundled demo system, in local mode
# (DORINFO1.DEF says 0 BAUD), in this terminal. The door works on a fresh
# copy under build/demo-run/, so demo/ itself is never changed, and offers
# its console in build/demo-run/run/ (YAKKA_RUN), never in /run/yakka.
# Arguments go to the door: scripts/demo.sh /F starts it in forced mode.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

build_dir=${BUILD_DIR:-build}
case $build_dir in /*) ;; *) build_dir=$root/$build_dir ;; esac
# The door alone: neither the web console nor the tests are built or
# their packages installed.
YAKKA_PARTS=door BUILD_DIR=$build_dir scripts/setup.sh yakka
run_dir="$build_dir/demo-run"
rm -rf "$run_dir"
cp -R demo "$run_dir"
mkdir -m 0700 "$run_dir/run"

# The BBS starts the door in the directory of the drop files, with RA
# naming its system directory; the demo keeps both in one place.
cd "$run_dir"
status=0
# This terminal is the one the sysop started the demo from: the door's
# local console wherever it runs.
RA="$run_dir" YAKKA_RUN="$run_dir/run" YAKKA_LOCAL_CONSOLE=yes "$build_dir/bin/yakka" "$@" || status=$?

echo
echo "The door ended with exit status $status. Its files are in $run_dir:"
if [ -f YAKKA.LOG ]; then
  echo "--- YAKKA.LOG"
  tr -d '\r' < YAKKA.LOG
fi
