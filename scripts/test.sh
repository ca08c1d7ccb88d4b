#!/usr/bin/env bash
# Builds everything and runs the whole test suite: unit tests beside the
# code and the end-to-end tests of the real binaries in tmux. JOBS sets how
# many compile and run at once (default one per core).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
