#!/usr/bin/env bash
# Plays a short session in the game's window as a player would, recording it:
# title -> loadout -> (first game) tutorial -> a game tapped at many places ->
# Escape to the pause layer -> the program stopped.
# Usage: record-window-session.sh ZARKETA DATA_DIR RECORDING (with DISPLAY set)
set -euo pipefail
zarketa=$1 data=$2 recording=$3
"$zarketa" --record "$recording" --data-dir "$data" --seed 5 --mute --quiet --window 1280x720 &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true' EXIT
window=$(xdotool search --sync --name '^Zarketa$' | head -1)
# Splash and poster: the title is up once the log says so (the log reaches its
# file within a quarter second), however slowly a busy machine runs the frames.
for _ in $(seq 1 600); do
  grep -q "Starting title screen" "$data/zarketa.log" 2>/dev/null && break
  sleep 0.1
done
sleep 1.5  # its fade in
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep "$3"; }
click 640 432 2    # the title's start button
click 640 540 2    # the loadout's play button: a first game opens the tutorial
click 40 40 2      # the tutorial's exit, into the game
for i in $(seq 1 60); do click $((200 + (i * 137) % 900)) $((250 + (i * 71) % 350)) 0.12; done
xdotool key --window "$window" Escape
sleep 1
kill -TERM $pid
wait $pid || true
trap - EXIT
