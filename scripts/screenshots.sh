#!/usr/bin/env bash
# Makes the guide's pictures of the web console afresh: runs the tests that
# take them in headless Chromium (into build/test-artifacts/) and copies
# them into docs/images/. Commit the changed pictures with the change that
# changed the page.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
scripts/setup.sh web_e2e_test web_reading_e2e_test yakkaweb yakka caller-terminal
ctest --test-dir "$build_dir" -R '^(web_e2e_test|web_reading_e2e_test)$' --output-on-failure
for picture in web-phone-list web-phone-console web-messages web-history; do
  cp "$build_dir/test-artifacts/$picture.png" docs/images/
done
echo "docs/images/ holds the new pictures"
