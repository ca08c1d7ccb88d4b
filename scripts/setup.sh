#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when missing,
# then configures and builds into build/ (BUILD_DIR and CMAKE_ARGS override;
# JOBS sets how many compile at once, default one per core).
# Arguments name the targets to build (default: everything).
# YAKKA_PARTS=door installs and configures only what the door and its
# companions need, leaving out the web console and the tests (a build
# directory configured before keeps what it has).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(build-essential cmake pkg-config libncurses-dev libtelnet-dev libasound2-dev
          libwebsockets-dev libssl-dev libcrypt-dev libsqlite3-dev sqlite3 libgtest-dev tmux faketime sox man-db groff-base
          telnet chromium openssl curl strace lintian)
# The web console's page is built with npm; a node from elsewhere will do.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
build_dir=${BUILD_DIR:-build}
# Forced on before CMAKE_ARGS, which may still turn a part off.
parts=(-DYAKKA_WEB=ON -DYAKKA_TESTS=ON)
if [ "${YAKKA_PARTS:-all}" = door ]; then
  packages=(build-essential cmake pkg-config libncurses-dev libtelnet-dev libasound2-dev libsqlite3-dev)
  parts=()
  [ -f "$build_dir/CMakeCache.txt" ] || parts=(-DYAKKA_WEB=OFF -DYAKKA_TESTS=OFF)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# shellcheck disable=SC2086
cmake -S . -B "$build_dir" "${parts[@]}" ${CMAKE_ARGS:-} >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" "${targets[@]}"
