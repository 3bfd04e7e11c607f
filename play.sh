#!/usr/bin/env bash
# Plays the game: installs what the build needs, builds the game and starts it.
# Arguments go to the game; ./play.sh --help lists them.
set -euo pipefail
# The game's messages (--help, errors) name this script as it was started.
export ZARKETA_PROGRAM_NAME="$0"
cd "$(dirname "${BASH_SOURCE[0]}")"
bash scripts/setup.sh
mkdir -p build
if [[ ! -f build/build.ninja ]]; then
  echo "play: configuring the build (log in build.configure.log)"
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
# Ninja shows the build's progress ([done/total], on one line in a terminal).
[[ -x build/desktop/zarketa ]] || echo "play: building the game for the first time (a few minutes)"
cmake --build build -j "$(nproc)" --target zarketa
exec build/desktop/zarketa "$@"
