#!/usr/bin/env bash
# Side-by-side load figures of the service's set-ups on this machine: one
# process on SQLite, one process on PostgreSQL (both plain HTTP, no balancer),
# and fleets of 1, 2 and 4 processes on PostgreSQL behind the TLS balancer.
# For each set-up and store size: 50 clients reading pages and ranks, 50
# clients uploading scores that each beat the player's best (every one a
# write), and 50 clients in the game's own mix. Prints one
# Markdown table; every run must pass its checks.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() {
  cat <<'EOF'
Usage: server/load/figures.sh [--build DIR] [--players "10000 100000"] [--seconds S] [--clients N]

Runs zarketa-load against each set-up (SQLite alone, PostgreSQL alone, fleets of
1, 2 and 4 behind the balancer), each store first filled with that many players,
S seconds per measurement (default 8), and prints the table. Takes a few minutes;
the figures are only as quiet as the machine.
EOF
}

build=$(cd "$here/../.." && pwd)/build
players="10000 100000"
seconds=8
clients=50
while (( $# )); do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --build) build=$2; shift 2 ;;
    --players) players=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    *) echo "figures: unknown argument \"$1\" (see --help)" >&2; exit 2 ;;
  esac
done
service=$build/server/zarketa-service
load=$build/server/zarketa-load
fleet=$here/../fleet.sh
[[ -x $service && -x $load ]] || { echo "figures: build first (no $service or $load)" >&2; exit 1; }

work=$(mktemp -d /tmp/zk-figures.XXXXXX)
# PostgreSQL runs as an unprivileged account, which must reach its folder.
chmod 711 "$work"
fleet_dir=""
solo_pid=""
cleanup() {
  [[ -n $solo_pid ]] && { kill -TERM "$solo_pid" 2>/dev/null; wait "$solo_pid" 2>/dev/null || true; }
  [[ -n $fleet_dir && -f $fleet_dir/fleet.env ]] && "$fleet" stop --dir "$fleet_dir" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

rows=()
# set-up name, players, url, extra load options...
measure() {
  local name=$1 n=$2 url=$3
  shift 3
  local kind mix out
  for kind in reads uploads game; do
    case $kind in
      # Logins move the readers to filled players, whose ranks are real work.
      reads) mix=page=55,rank=40,login=5 ;;
      uploads) mix=score=100 ;;  # with --rising below: every upload a write
      game) mix=page=50,rank=25,score=20,login=3,new=2 ;;
    esac
    out=$work/$name-$n-$kind.txt
    local rising=()
    [[ $kind == uploads ]] && rising=(--rising)
    "$load" --url "$url" "$@" "${rising[@]}" --filled "$n" --seed 1 --clients "$clients" --threads 4 --mix "$mix" \
      --requests 100000000 --seconds "$seconds" --quiet >"$out" 2>&1 \
      || { cat "$out" >&2; echo "figures: the $kind run on $name failed" >&2; exit 1; }
    local all rate p50 p99 errors
    all=$(grep '^all ' "$out")
    rate=$(awk '{print $3}' <<<"$all"); p50=$(awk '{print $4}' <<<"$all"); p99=$(awk '{print $5}' <<<"$all")
    errors=$(awk '{print $7}' <<<"$all")
    rows+=("| $name | $n | $kind | $rate | $p50 | $p99 | $errors |")
    echo "figures: $name, $n players, $kind: $rate a second, p99 $p99 ms" >&2
  done
}

# The filled players of a seed are made once per store.
fill() { "$load" --store "$1" --fill "$2" --seed 1 --quiet >/dev/null; }

for n in $players; do
  # One process on an SQLite file, spoken to directly.
  db=$work/solo-$n.db
  fill "$db" "$n"
  "$service" --port 0 --db "$db" --quiet >"$work/solo.out" 2>"$work/solo.err" &
  solo_pid=$!
  for _ in $(seq 100); do grep -q "listening on" "$work/solo.out" 2>/dev/null && break; sleep 0.1; done
  url=$(sed -n 's/.*listening on \(http:[^ ]*\) .*/\1/p' "$work/solo.out")
  measure "SQLite alone" "$n" "$url" --store "$db"
  kill -TERM "$solo_pid"; wait "$solo_pid" || true; solo_pid=""

  for count in 1 2 4; do
    fleet_dir=$work/fleet-$count-$n
    "$fleet" start --dir "$fleet_dir" --services "$count" --build "$build" >/dev/null
    # shellcheck disable=SC1091
    source "$fleet_dir/fleet.env"
    export PGPASSFILE
    fill "$ZK_FLEET_STORE" "$n"
    if (( count == 1 )); then
      # The same process without the balancer in front: PostgreSQL alone.
      read -r -a ports <<<"$service_ports"
      measure "PostgreSQL alone" "$n" "http://127.0.0.1:${ports[0]}/" --store "$ZK_FLEET_STORE"
    fi
    measure "fleet of $count" "$n" "$ZK_FLEET_URL" --ca "$ZK_FLEET_CA" --store "$ZK_FLEET_STORE"
    "$fleet" stop --dir "$fleet_dir" >/dev/null
    fleet_dir=""
  done
done

echo "| set-up | players stored | mix | requests/s | p50 ms | p99 ms | errors |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n' "${rows[@]}"
