#!/usr/bin/env bash
# Faults under load: while simulated players play against two service
# processes behind the balancer, one process is killed (SIGKILL) and started
# again, Redis is restarted empty, and PostgreSQL is stopped at once and
# started again. Passes when requests failed only around those moments (and
# the run's last seconds are clean), no acknowledged best score is lost, a
# session opened before the faults still works after them, the Redis index
# is whole again (marked ready, one entry per stored score), and a second run
# afterwards sees no error at all with ranks that agree with the store.
#
# Usage: fleet_faults_test.sh FLEET_SCRIPT SERVICE_PROGRAM LOAD_PROGRAM
set -euo pipefail
fleet=$1 service=$2 load=$3
game=5a7e0c0ffee00000000000f1

fail() {
  echo "FAILED: $*"
  for log in "$dir"/haproxy.log "$dir"/redis/redis.log; do
    [[ -f $log ]] && { echo "--- $log"; tail -n 25 "$log"; }
  done
  # Storage errors repeat while PostgreSQL is down: the other lines tell the story.
  for log in "$dir"/service-*.log; do
    [[ -f $log ]] && { echo "--- $log"; grep -v '^storage error' "$log" | tail -n 25; }
  done
  exit 1
}

dir=$(mktemp -d /tmp/zk-fleet-faults.XXXXXX)
stopped=0
load_pid=""
cleanup() {
  [[ -n $load_pid ]] && kill "$load_pid" 2>/dev/null
  if [[ $stopped == 0 && -f $dir/fleet.env ]]; then "$fleet" stop --dir "$dir" >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

"$fleet" start --dir "$dir" --services 2 --store postgresql --program "$service" --workers 64
# shellcheck disable=SC1091
source "$dir/fleet.env"
export PGPASSFILE
[[ -n $ZK_FLEET_LEADERBOARD ]] || fail "the fleet runs without the Redis index"
redis_port=${ZK_FLEET_LEADERBOARD##*:}

"$load" --store "$ZK_FLEET_STORE" --leaderboard "$ZK_FLEET_LEADERBOARD" --fill 2000 --seed 21 --quiet >/dev/null \
  || fail "the fill failed"

# A session opened before the faults, used again after them.
curl_tls() { curl -s --cacert "$ZK_FLEET_CA" --max-time 10 "$@"; }
user=$(curl_tls -d "gameId=$game&pushId=&pushRegId=&publisherId=tolvex" "${ZK_FLEET_URL}apps/$game/user" \
  | sed -n 's/.*"userId":"\([0-9a-f]*\)".*/\1/p')
[[ -n $user ]] || fail "no profile was made"
cookie=$(curl_tls -D - -o /dev/null -d "userId=$user&gameId=$game&pushId=&pushRegId=" "${ZK_FLEET_URL}apps/user/login" \
  | sed -n 's/^[Ss]et-[Cc]ookie: \(kovani_session=[^;]*\).*/\1/p' | tr -d '\r')
[[ -n $cookie ]] || fail "the login gave no session"
[[ $(curl_tls -o /dev/null -w '%{http_code}' -b "$cookie" -d "score=777" "${ZK_FLEET_URL}apps/score/$game") == 200 ]] \
  || fail "the first score upload failed"

now() { date +%s.%N; }
t0=$(now)
"$load" --url "$ZK_FLEET_URL" --ca "$ZK_FLEET_CA" --store "$ZK_FLEET_STORE" --filled 2000 --seed 21 \
  --clients 24 --threads 2 --mix page=45,rank=20,score=25,login=4,new=6 --requests 2000000 --seconds 26 \
  --allow-errors --quiet >"$dir/load.txt" 2>&1 &
load_pid=$!

# Each fault: the seconds of the run from just before it to a few seconds
# after it has passed (the balancer's checks, reconnections, the index rebuild).
windows=()
fault() {
  local from to
  from=$(now)
  "$fleet" "$@" --dir "$dir"
  to=$(now)
  windows+=("$(awk -v a="$from" -v b="$to" -v t="$t0" 'BEGIN { printf "%d %d", a - t - 1, b - t + 4 }')")
}
sleep 3
fault kill-service 1
sleep 1
"$fleet" start-service 1 --dir "$dir"
sleep 2
fault restart-redis
sleep 3
fault restart-postgres
last_fault=$(awk -v b="$(now)" -v t="$t0" 'BEGIN { printf "%d", b - t }')

set +e
kill -0 "$load_pid" 2>/dev/null
playing=$?
wait "$load_pid"
rc=$?
set -e
load_pid=""
cat "$dir/load.txt"
(( playing == 0 )) || fail "the players stopped before the last fault: make --seconds longer"
(( last_fault + 12 <= 26 )) || fail "the faults took until second $last_fault: the run has no clean stretch after them"
[[ $rc == 0 ]] || fail "the load program reported a problem (status $rc)"

# Errors only around the faults; none in the last seconds of the run.
seconds=$(sed -n 's/^errors by second of the run: //p' "$dir/load.txt")
[[ -n $seconds ]] || fail "the load program printed no errors by second"
if [[ $seconds != none ]]; then
  IFS=',' read -r -a items <<<"$seconds"
  for item in "${items[@]}"; do
    s=${item%%:*}
    s=${s// /}
    inside=0
    for w in "${windows[@]}"; do
      read -r a b <<<"$w"
      (( s >= a && s <= b )) && inside=1
    done
    (( inside )) || fail "requests failed in second $s of the run, away from every fault (windows: ${windows[*]})"
  done
fi
# A session is never refused: the sessions live in PostgreSQL.
grep -q '^errors by status:.*401' "$dir/load.txt" && fail "sessions were refused (401) during the faults"
grep -q 'is stored and its rank agrees.*: passed' "$dir/load.txt" || fail "acknowledged scores were not all read back"
grep -q 'recomputation from the store: passed' "$dir/load.txt" || fail "the store's order disagrees"

# The session opened before the faults still works, with its score.
body=$(curl_tls -b "$cookie" "${ZK_FLEET_URL}apps/score/$game?offset=0&limit=1")
[[ $body == *'"status":"success"'* && $body == *'"rank":'* ]] || fail "the session from before the faults is gone: $body"

# The index is whole again: marked ready, one entry per stored score.
redis() { redis-cli -h 127.0.0.1 -p "$redis_port" "$@"; }
for _ in $(seq 100); do
  [[ $(redis EXISTS zk:lb:ready) == 1 ]] && break
  sleep 0.1
done
[[ $(redis EXISTS zk:lb:ready) == 1 ]] || fail "the index is not marked ready 10 s after the run"
stored=$(psql "$ZK_FLEET_STORE" -Atc "SELECT count(*) FROM scores WHERE game_id = '$game'")
indexed=$(redis ZCARD "zk:lb:{$game}:z")
echo "scores stored: $stored, in the index: $indexed"
[[ $stored == "$indexed" ]] || fail "the index holds $indexed entries for $stored stored scores"

# Afterwards a run sees no error at all, and every check is exact.
"$load" --url "$ZK_FLEET_URL" --ca "$ZK_FLEET_CA" --store "$ZK_FLEET_STORE" --filled 2000 --seed 21 \
  --clients 8 --threads 1 --requests 1500 --seconds 30 --quiet >"$dir/load2.txt" 2>&1 \
  || { cat "$dir/load2.txt"; fail "the run after the faults failed"; }
grep -q '^errors by status: none$' "$dir/load2.txt" || { cat "$dir/load2.txt"; fail "requests failed after the faults"; }

"$fleet" stop --dir "$dir" >/dev/null
stopped=1
echo "1 passed, 0 failed"
