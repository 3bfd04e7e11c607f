#!/usr/bin/env bash
# Plays the game: installs what the build needs, builds the game and starts it.
# Arguments go to the game; ./play.sh --help lists them.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
bash scripts/setup.sh
mkdir -p build
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
cmake --build build -j "$(nproc)" --target zarketa >/dev/null
exec build/desktop/zarketa "$@"
