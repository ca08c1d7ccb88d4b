#!/usr/bin/env bash
# Makes the guide's pictures afresh: runs the tests that take them (the web
# console in headless Chromium, the door and yakkacon in tmux) into
# build/test-artifacts/ and copies them into docs/images/. Commit the new
# pictures with the change that changed the screens.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
scripts/setup.sh
ctest --test-dir "$build_dir" -R '^(web_e2e_test|web_reading_e2e_test|chat_e2e_test|sysop_console_e2e_test)$' \
  --output-on-failure
for picture in web-list.png web-phone-list.png web-phone-console.png web-messages.png web-history.png \
               chat-full.svg chat-split.svg yakkacon.svg; do
  cp "$build_dir/test-artifacts/$picture" docs/images/
done
echo "docs/images/ holds the new pictures"
