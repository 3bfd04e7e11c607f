#!/usr/bin/env bash
# A small fleet end to end: two service processes behind the TLS balancer,
# a few hundred simulated players, and a rolling restart of both processes
# while they play. Passes when the load program saw no error at all, every
# acknowledged best score is stored with a rank that agrees with the store,
# both processes served players, TLS is refused without the test authority,
# and stopping the fleet leaves no process behind.
#
# With the game's program given too, the game itself logs in and uploads
# through the balancer, verifying it against the test authority.
#
# Usage: fleet_test.sh FLEET_SCRIPT SERVICE_PROGRAM LOAD_PROGRAM STORE_KIND [ZARKETA]
set -euo pipefail
fleet=$1 service=$2 load=$3 store=$4 zarketa=${5:-}

fail() {
  echo "FAILED: $*"
  for log in "$dir"/haproxy.log "$dir"/service-*.log; do
    [[ -f $log ]] && { echo "--- $log"; tail -n 20 "$log"; }
  done
  exit 1
}

dir=$(mktemp -d /tmp/zk-fleet-test.XXXXXX)
stopped=0
cleanup() {
  if [[ $stopped == 0 && -f $dir/fleet.env ]]; then "$fleet" stop --dir "$dir" >/dev/null 2>&1 || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT

"$fleet" start --dir "$dir" --services 2 --store "$store" --program "$service" --workers 64
# shellcheck disable=SC1091
source "$dir/fleet.env"
export PGPASSFILE

# The balancer's certificate is from the test authority: without it, refused.
set +e
out=$("$load" --url "$ZK_FLEET_URL" --requests 1 --quiet 2>&1)
rc=$?
set -e
[[ $rc == 3 && $out == *"certificate"* ]] || fail "TLS without the test authority: status $rc: $out"

# Players play for a while; both processes restart one after the other meanwhile
# (the run outlasts the restart, which the test checks).
"$load" --url "$ZK_FLEET_URL" --ca "$ZK_FLEET_CA" --store "$ZK_FLEET_STORE" \
  ${ZK_FLEET_LEADERBOARD:+--leaderboard "$ZK_FLEET_LEADERBOARD"} --fill 400 --seed 11 \
  --clients 24 --threads 2 --mix page=50,rank=20,score=20,login=4,new=6 --requests 400000 --seconds 20 \
  >"$dir/load.txt" 2>&1 &
load_pid=$!
sleep 2
"$fleet" roll --dir "$dir"
set +e
kill -0 "$load_pid" 2>/dev/null
playing=$?
wait "$load_pid"
rc=$?
set -e
(( playing == 0 )) || fail "the players stopped before the rolling restart ended: make --seconds longer"
cat "$dir/load.txt"
[[ $rc == 0 ]] || fail "the load program reported a problem (status $rc)"
grep -q '^errors by status: none$' "$dir/load.txt" || fail "requests failed"
grep -q '^connections reset: 0$' "$dir/load.txt" || fail "connections were reset"
players=$(sed -n 's/.*recomputation from the store: passed (\([0-9]*\) players).*/\1/p' "$dir/load.txt")
[[ -n $players ]] && (( players >= 100 )) || fail "only ${players:-no} players were checked against the store"

# A second, short run after the restart; then each process must have counted
# score uploads since it restarted.
"$load" --url "$ZK_FLEET_URL" --ca "$ZK_FLEET_CA" --store "$ZK_FLEET_STORE" --seed 12 --clients 8 --threads 1 \
  --requests 800 --seconds 60 --quiet >"$dir/load2.txt" 2>&1 || { cat "$dir/load2.txt"; fail "the run after the restart failed"; }
for port in $service_ports; do
  metrics=$(curl -s "http://127.0.0.1:$port/metrics")
  grep -q 'zarketa_request_duration_seconds_count{route="/apps/score/{gameId}",method="POST"} [1-9]' <<<"$metrics" \
    || fail "the process on port $port served no score upload after its restart"
done
# The balancer keeps the metrics page away from players.
code=$(curl -s -o /dev/null -w '%{http_code}' --cacert "$ZK_FLEET_CA" "${ZK_FLEET_URL}metrics")
[[ $code == 404 ]] || fail "the balancer answered $code for /metrics"

# The game reaches the fleet through --service-url, verifying the balancer
# against the test authority, and logs in there.
if [[ -n $zarketa ]]; then
  "$zarketa" --headless --app --seconds 90 --seed 3 --quiet --data-dir "$dir/game" \
    --service-url "$ZK_FLEET_URL" --service-ca "$ZK_FLEET_CA" >"$dir/game.txt" 2>&1 ||
    { cat "$dir/game.txt"; fail "the game did not run against the fleet"; }
  grep -q 'Login successful' "$dir/game/zarketa.log" || { tail -n 30 "$dir/game/zarketa.log"; fail "the game did not log in through the balancer"; }
  if grep -qi 'certificate' "$dir/game/zarketa.log"; then grep -i certificate "$dir/game/zarketa.log"; fail "the game's TLS check failed"; fi
fi

pids=("$haproxy_pid")
for i in 0 1; do pids+=("$(cat "$dir/service-$i.pid")"); done
[[ -n ${redis_pid:-} ]] && pids+=("$redis_pid")
"$fleet" stop --dir "$dir"
stopped=1
for pid in "${pids[@]}"; do
  if kill -0 "$pid" 2>/dev/null; then fail "process $pid still runs after the fleet stopped"; fi
done
if [[ -f $dir/pg/data/postmaster.pid ]]; then fail "PostgreSQL still runs after the fleet stopped"; fi
echo "1 passed, 0 failed"
