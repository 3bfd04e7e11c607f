#!/usr/bin/env bash
# Retakes the README gallery: every screenshot under docs/, each rendered
# offscreen by build/desktop/zarketa from a fresh data folder.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

usage() {
  cat <<'TEXT'
usage: scripts/screenshots.sh [--out DIR] [--zarketa PROGRAM]

Renders every picture of the README gallery offscreen (no display needed):
  --out DIR          where the PNG files go (default: docs/)
  --zarketa PROGRAM  the game program (default: build/desktop/zarketa; build it first)
  -h, --help         this text
TEXT
}

out="$here/docs"
zarketa="$here/build/desktop/zarketa"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --out) out=${2:?--out needs a folder}; shift 2 ;;
    --zarketa) zarketa=${2:?--zarketa needs a program}; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "screenshots: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
[[ -x "$zarketa" ]] || { echo "screenshots: $zarketa is not there; build first (cmake --build build)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shot() {  # NAME SECONDS [DATA-DIR]
  local data=${3:-$(mktemp -d -p "$work")}
  "$zarketa" --screen "$1" --screenshot "$out/$1.png" --after "$2" --quiet --data-dir "$data"
}

for entry in splash:2.9 poster:2 title:2 title-panel:2 credits:9 hud:2 pause:2 gameover:35 loadout:2 \
             tutorial:2 store:2 points:2.5 leaderboard:4; do
  shot "${entry%%:*}" "${entry##*:}"
done

# The rank screen of a player with some games behind him.
career=$(mktemp -d -p "$work")
"$zarketa" --headless --games 6 --seed 3 --quiet --data-dir "$career" >/dev/null
shot rank 2 "$career"

# The tutorial's power-up pages: a session that taps its fighter once he is up,
# then lets the pages scroll for eight seconds.
session="$work/tutorial-overlay.replay"
{
  step=$(printf '%a' 0.016666666666666666)
  echo "zarketa-replay 2"; echo "seed 7"; echo "option --screen tutorial"; echo "frame 1280 720"
  for _ in $(seq 150); do echo "step $step"; done
  echo "touch began 0 $(printf '%a %a' 640 560)"; echo "step $step"
  echo "touch ended 0 $(printf '%a %a' 640 560)"
  for _ in $(seq 480); do echo "step $step"; done
  echo "end 631 633"
} >"$session"
"$zarketa" --replay "$session" --screenshot "$out/tutorial-overlay.png" --quiet --data-dir "$(mktemp -d -p "$work")"
