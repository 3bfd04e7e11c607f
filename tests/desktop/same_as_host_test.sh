#!/usr/bin/env bash
# This tree's zarketa program against the host tree's, on the same seeds: the
# same headless games, the same whole-app run, and a session the host's program
# recorded replayed here to the same end. A tree built for another processor
# (run under its emulator) or with the other signedness of char must play
# exactly as the host's does: a difference in arithmetic or in reading text
# shows up as another tap, kill or coin. Only the runs' speed may differ.
#
# Usage: same_as_host_test.sh HOST_ZARKETA ZARKETA [EMULATOR [ARGS...]]
set -euo pipefail
if [[ $# -lt 2 || $1 == --help || $1 == -h ]]; then
  echo "usage: same_as_host_test.sh HOST_ZARKETA ZARKETA [EMULATOR [ARGS...]]" >&2
  exit 2
fi
host=$1 here=$2
shift 2
emulator=("$@")
work=$(mktemp -d "${TMPDIR:-/tmp}/zk-same-as-host.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

untimed() { sed -E 's/ in [0-9.]+ s( \([0-9]+ times real time\))?,/,/'; }

# compare NAME ARGS...: both programs with ARGS, each in a fresh data folder.
compare() {
  local name=$1
  shift
  "$host" "$@" --quiet --data-dir "$work/$name-host" | untimed >"$work/$name.host"
  "${emulator[@]}" "$here" "$@" --quiet --data-dir "$work/$name-here" | untimed >"$work/$name.here"
  if ! grep -q "done: " "$work/$name.host"; then
    echo "FAILED: the host's program ended $name without its summary line"
    failed=1
  elif ! diff -u "$work/$name.host" "$work/$name.here"; then
    echo "FAILED: $name: this tree's program played otherwise than the host's (diff above: - host, + here)"
    failed=1
  else
    echo "ok: $name ($(grep -c . "$work/$name.host") lines alike)"
  fi
}

compare games --headless --games 3 --seed 7
compare app --headless --app --seconds 600 --seed 3

# A session recorded by the host's program, replayed here: the touches land
# where the recording says, so the game must reach the recorded end.
"$host" --headless --seconds 120 --seed 5 --quiet --record "$work/session.rec" --data-dir "$work/rec-host" |
  untimed | grep -E "^zarketa: (start|done): " >"$work/replay.host"
"${emulator[@]}" "$here" --replay "$work/session.rec" --headless --quiet --data-dir "$work/rec-here" |
  untimed | grep -E "^zarketa: (start|done): " >"$work/replay.here" || true
if [[ $(grep -c . "$work/replay.host") != 2 ]]; then
  echo "FAILED: the host's recording run ended without its start and summary lines"
  failed=1
elif ! diff -u "$work/replay.host" "$work/replay.here"; then
  echo "FAILED: the host's recorded session replayed here to another end (diff above: - recorded, + replayed)"
  failed=1
else
  echo "ok: the host's recorded session replays here to the same end"
fi
exit $failed
