#!/usr/bin/env bash
# Configures and builds the one checked build: clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and the libFuzzer targets, into build-asan/
# (BUILD_DIR overrides; CMAKE_ARGS adds options, JOBS sets the parallelism).
# scripts/sanitize.sh runs the test suite from it and scripts/fuzz.sh the
# fuzz targets, so CI builds it once for both. Arguments name the targets to
# build (default: everything, the fuzz targets included).
# clang and its fuzzer runtime are installed when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null || ! ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a \
     >/dev/null 2>&1; then
  echo "Installing clang and its fuzzer runtime"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq clang libclang-rt-14-dev
fi

export BUILD_DIR=${BUILD_DIR:-build-asan}
export CMAKE_ARGS="-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DYAKKA_SANITIZE=ON -DYAKKA_FUZZ=ON ${CMAKE_ARGS:-}"
exec scripts/setup.sh "$@"
