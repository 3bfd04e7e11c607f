#!/usr/bin/env bash
# Runs every test: installs what the build needs, builds the normal tree and
# runs its tests; then the phone's core with char unsigned, as on the phone's
# processor, and cross-built for that processor (arm64) with its tests run
# under qemu's emulator; then the suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer in another tree; then builds the fuzz targets
# with clang and runs each for a few seconds. Warnings are errors throughout.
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

# The libFuzzer programs (clang): built, then each run briefly on a scratch
# copy of its seeds and past failures, so the fuzzing build cannot break
# unnoticed. A finding fails the run and leaves its input in the scratch folder.
fuzz_tree() {  # dir
  local dir=$1 seconds=${ZK_FUZZ_SECONDS:-5}
  echo "== building $dir (clang, libFuzzer)"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZK_FUZZ=ON \
    -DZK_BUILD_BENCH=OFF -DZK_WERROR=ON >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; return 1; }
  local targets=() src
  for src in fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  local scratch target name
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/zk-fuzz-XXXXXX")
  for target in "${targets[@]}"; do
    name=${target#fuzz_}
    echo "== fuzzing $name for ${seconds}s"
    mkdir -p "$scratch/$name"
    cp fuzz/corpus/"$name"/* "$scratch/$name/" 2>/dev/null || true
    [[ -d fuzz/regressions/$name ]] && cp fuzz/regressions/"$name"/* "$scratch/$name/"
    local dict=()
    [[ $name == json_parse ]] && dict=("-dict=fuzz/json.dict")
    "$dir/fuzz/$target" "${dict[@]}" -max_total_time="$seconds" -print_final_stats=0 \
      -artifact_prefix="$scratch/$name-" "$scratch/$name" >"$scratch/$name.log" 2>&1 ||
      { tail -n 40 "$scratch/$name.log"; echo "fuzz_$name found a fault; its input is in $scratch"; return 1; }
  done
  rm -rf "$scratch"
}

# The arm64 stage needs the cross compiler, the emulator and the arm64
# libraries (scripts/packages.txt, the lines for arm64).
arm64_ready() {
  local pkg
  command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null || return 1
  for pkg in $(grep -E '^[^#]*:arm64\s*$' scripts/packages.txt); do
    [[ $(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null) == "install ok installed" ]] || return 1
  done
}

mkdir -p build build-asan build-fuzz
run_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_WERROR=ON
# The phone's core (engine, services, game, toolkit, libzarketa.so) with char
# unsigned, as arm64 has it: the commonest difference, caught natively.
# Both trees take their assets from build/ and play against its zarketa.
phone_core=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DZK_PHONE_CORE=ON -DZK_BUILD_BENCH=OFF -DZK_WERROR=ON
            -DZK_HOST_TREE=build)
if [[ "${ZK_SKIP_UNSIGNED:-0}" != 1 ]]; then
  run_tree build-unsigned "${phone_core[@]}" -DCMAKE_C_FLAGS=-funsigned-char -DCMAKE_CXX_FLAGS=-funsigned-char
fi
if [[ "${ZK_SKIP_ARM64:-0}" != 1 ]]; then
  if arm64_ready; then
    run_tree build-arm64 "${phone_core[@]}" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
  else
    echo "== no arm64 stage: the cross compiler, qemu-user or the arm64 libraries are missing" \
         "(scripts/setup.sh installs them)"
  fi
fi
if [[ "${ZK_SKIP_SANITIZERS:-0}" != 1 ]]; then
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
    run_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DZK_SANITIZE=ON -DZK_BUILD_BENCH=OFF -DZK_WERROR=ON
fi
if [[ "${ZK_SKIP_FUZZ:-0}" != 1 ]]; then
  fuzz_tree build-fuzz
fi
