#!/usr/bin/env bash
# Plays the game: installs what the build needs, builds the game and starts it.
# Arguments go to the game; ./play.sh --help lists them.
set -euo pipefail
# The game's messages (--help, errors) name this script as it was started.
export ZARKETA_PROGRAM_NAME="$0"
cd "$(dirname "${BASH_SOURCE[0]}")"
bash scripts/setup.sh
mkdir -p build
# Configured once; later the build re-runs CMake itself when a CMake file changes.
if [[ ! -f build/build.ninja ]]; then
  echo "play: configuring the build (log in build.configure.log)"
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
fi
[[ -x build/desktop/zarketa ]] || echo "play: building the game for the first time (a few minutes)"
# A build with nothing to do says nothing. A real one shows its progress
# ([done/total], on one line in a terminal) and every message of the compiler.
tty=0
[[ -t 1 ]] && tty=1
cmake --build build -j "$(nproc)" --target zarketa 2>&1 | awk -v tty="$tty" '
  /^\[0\/[0-9]+\] Re-checking globbed directories/ || /^ninja: no work to do/ { next }
  /^-- / { next }
  /^\[[0-9]+\/[0-9]+\] / {
    if (tty) { printf "\r\033[K%s", substr($0, 1, 100); line = 1; fflush(); next }
  }
  { if (line) { printf "\n"; line = 0 } print; fflush() }
  END { if (line) printf "\r\033[K"; fflush() }'
exec build/desktop/zarketa "$@"
