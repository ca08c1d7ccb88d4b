#!/usr/bin/env bash
# Builds YAKKA and its Debian package, build/packages/yakka_<version>_<arch>.deb
# (BUILD_DIR names another build directory), and prints the package's path.
# Install it with:  sudo apt-get install ./build/packages/yakka_3.10_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build_dir=${BUILD_DIR:-build}
cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$build_dir/packages" >/dev/null
# The newest package, should older versions lie beside it.
deb=$(ls -t "$build_dir"/packages/yakka_*.deb | head -n 1)
echo "$deb"
