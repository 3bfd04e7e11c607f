#!/usr/bin/env bash
# Runs every test: installs what the build needs, builds the normal tree and
# runs its tests, then the same suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a second tree.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash scripts/setup.sh

jobs=$(nproc)
run_tree() {  # dir, then extra cmake options
  local dir=$1; shift
  echo "== building $dir"
  cmake -S . -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j "$jobs"
  echo "== testing $dir"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

mkdir -p build build-asan
run_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [[ "${ZK_SKIP_SANITIZERS:-0}" != 1 ]]; then
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    run_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON -DZK_BUILD_BENCH=OFF
fi
