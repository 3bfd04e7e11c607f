#!/usr/bin/env bash
# The service's figures, side by side in one run: one process on SQLite, one
# on PostgreSQL, one on PostgreSQL with the Redis index, and a fleet of 1, 2
# and 4 processes (PostgreSQL and Redis) behind the TLS balancer, each at
# several numbers of players stored. For each: the p99 of a rank and of a page
# with one client and nothing else running, what 50 clients reading pages and
# ranks get, and what 50 clients uploading scores get. A benchmark, not a test.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)

usage() {
  cat <<'EOF'
Usage: server/figures.sh [options]

Measures the profile and score service in six set-ups at each size and writes
a table (Markdown) and a plot of latency against players stored.

  --build DIR     the build tree holding server/zarketa-service and
                  server/zarketa-load (default: build/ at the top of the repo)
  --sizes LIST    players stored, rising, e.g. "10000 100000 1000000" (the default)
  --seconds S     length of each loaded run (default 8)
  --clients N     clients of the loaded runs (default 50)
  --idle N        requests of the one-client runs (default 20000)
  --out DIR       where figures.tsv, figures.md and the logs go (default: a new
                  folder under /tmp)
  --plot FILE     the plot (PNG; default docs/service-latency.png); "" for none
  --help          this text

Each size is reached by filling the stores with the players missing (the
load program's --fill, straight into the store; the Redis index takes them
too). The machine's load (uptime) is written beside the figures: other work
on the machine moves them.

Needs: what server/fleet.sh needs, and gnuplot for the plot.
EOF
}

build=$root/build
sizes="10000 100000 1000000"
seconds=8
clients=50
idle=20000
out=""
plot=$root/docs/service-latency.png
while (( $# )); do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --build) build=${2:?}; shift 2 ;;
    --sizes) sizes=${2:?}; shift 2 ;;
    --seconds) seconds=${2:?}; shift 2 ;;
    --clients) clients=${2:?}; shift 2 ;;
    --idle) idle=${2:?}; shift 2 ;;
    --out) out=${2:?}; shift 2 ;;
    --plot) plot=${2-}; shift 2 ;;
    *) echo "figures: unknown argument \"$1\" (see --help)" >&2; exit 2 ;;
  esac
done
service=$build/server/zarketa-service
load=$build/server/zarketa-load
[[ -x $service && -x $load ]] || { echo "figures: build first (no $service or $load)" >&2; exit 1; }
[[ -n $plot ]] && ! command -v gnuplot >/dev/null && { echo "figures: gnuplot is not installed (Debian package gnuplot-nox)" >&2; exit 1; }
prev=0
for n in $sizes; do
  [[ $n =~ ^[1-9][0-9]*$ ]] && (( n > prev )) || { echo "figures: --sizes wants rising whole numbers" >&2; exit 2; }
  prev=$n
done
[[ -n $out ]] || out=$(mktemp -d /tmp/zk-figures.XXXXXX)
mkdir -p "$out"
out=$(cd "$out" && pwd)
fleet_dir=$out/fleet
game=5a7e0c0ffee00000000000f1

say() { echo "figures: $*" >&2; }

singles=()
cleanup() {
  local pid
  for pid in "${singles[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  [[ -f $fleet_dir/fleet.env ]] && "$here/fleet.sh" stop --dir "$fleet_dir" >/dev/null 2>&1 || true
}
trap cleanup EXIT

# One service process of its own on loopback; its URL in single_url.
start_single() {  # name, store arguments...
  local name=$1 log=$out/$1.log
  shift
  "$service" --port 0 --quiet --workers 256 "$@" >"$log" 2>&1 </dev/null &
  singles+=($!)
  local n=300
  single_url=""
  while [[ -z $single_url ]]; do
    (( n-- > 0 )) || { cat "$log" >&2; say "$name did not start"; exit 1; }
    sleep 0.1
    single_url=$(sed -n 's/.*listening on \(http:\/\/127\.0\.0\.1:[0-9]*\/\) .*/\1/p' "$log" | head -1)
  done
}

stop_singles() {
  local pid
  for pid in "${singles[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${singles[@]}"; do
    for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  singles=()
}

# A field of a row of the load program's summary: kind, column (2 requests,
# 3 per s, 4 p50, 5 p99, 6 p999, 7 errors).
field() { awk -v k="$2" -v c="$3" '$1 == k && NF == 7 { print $c }' "$1"; }

printf 'setup\tplayers\trank_p99_ms\tpage_p99_ms\trank_p50_ms\tpage_p50_ms\tread_per_s\tread_p99_ms\tread_errors\tupload_per_s\tupload_p99_ms\tupload_errors\tload\n' \
  >"$out/figures.tsv"

measure() {  # setup, players, url, seed, filled, [--ca FILE]
  local setup=$1 players=$2 url=$3 seed=$4 filled=$5
  shift 5
  local tag=$out/$setup-$players common=(--url "$url" "$@" --seed "$seed" --filled "$filled" --quiet)
  say "$setup, $players players: one client, pages and ranks"
  "$load" "${common[@]}" --clients 1 --threads 1 --mix page=50,rank=50 --requests "$idle" --seconds 120 \
    >"$tag-idle.txt" 2>&1 || say "  the run reported a problem (see $tag-idle.txt)"
  say "$setup, $players players: $clients clients reading pages and ranks for $seconds s"
  "$load" "${common[@]}" --clients "$clients" --threads 6 --mix page=50,rank=50 --requests 1000000000 \
    --seconds "$seconds" >"$tag-read.txt" 2>&1 || say "  the run reported a problem (see $tag-read.txt)"
  say "$setup, $players players: $clients clients uploading scores for $seconds s"
  "$load" "${common[@]}" --clients "$clients" --threads 6 --mix score=100 --requests 1000000000 \
    --seconds "$seconds" >"$tag-upload.txt" 2>&1 || say "  the run reported a problem (see $tag-upload.txt)"
  local row
  row=$(printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s' "$setup" "$players" \
    "$(field "$tag-idle.txt" rank 5)" "$(field "$tag-idle.txt" page 5)" \
    "$(field "$tag-idle.txt" rank 4)" "$(field "$tag-idle.txt" page 4)" \
    "$(field "$tag-read.txt" all 3)" "$(field "$tag-read.txt" all 5)" "$(field "$tag-read.txt" all 7)" \
    "$(field "$tag-upload.txt" score 3)" "$(field "$tag-upload.txt" score 5)" "$(field "$tag-upload.txt" all 7)" \
    "$(uptime | sed 's/.*load average: \([0-9.]*\).*/\1/')")
  echo "$row" >>"$out/figures.tsv"
  say "  $(tr '\t' ' ' <<<"$row")"
}

say "results in $out; machine: $(nproc) cores, $(uptime | sed 's/.*load average/load average/')"
"$here/fleet.sh" start --dir "$fleet_dir" --services 4 --program "$service" >"$out/fleet.txt" 2>&1 \
  || { cat "$out/fleet.txt" >&2; exit 1; }
# shellcheck disable=SC1091
source "$fleet_dir/fleet.env"
export PGPASSFILE
sqlite_db=$out/service.db

stored=0 seed=0
for players in $sizes; do
  add=$(( players - stored ))
  seed=$(( seed + 1 ))
  say "filling the stores with $add more players (to $players)"
  "$load" --store "$sqlite_db" --fill "$add" --seed "$seed" >>"$out/fill.txt" 2>&1 \
    || { tail "$out/fill.txt" >&2; exit 1; }
  "$load" --store "$ZK_FLEET_STORE" --leaderboard "$ZK_FLEET_LEADERBOARD" --fill "$add" --seed "$seed" >>"$out/fill.txt" 2>&1 \
    || { tail "$out/fill.txt" >&2; exit 1; }
  grep "filled" "$out/fill.txt" | tail -2 | sed 's/^/figures:   /' >&2
  stored=$players

  start_single sqlite --db "$sqlite_db"
  measure sqlite "$players" "$single_url" "$seed" "$add"
  start_single postgresql --store "$ZK_FLEET_STORE"
  measure postgresql "$players" "$single_url" "$seed" "$add"
  start_single postgresql+redis --store "$ZK_FLEET_STORE" --leaderboard "$ZK_FLEET_LEADERBOARD"
  measure postgresql+redis "$players" "$single_url" "$seed" "$add"
  stop_singles
  for k in 1 2 4; do
    "$here/fleet.sh" balance --dir "$fleet_dir" --use "$k" >>"$out/fleet.txt" 2>&1
    # shellcheck disable=SC1091
    source "$fleet_dir/fleet.env"
    measure "fleet-$k" "$players" "$ZK_FLEET_URL" "$seed" "$add" --ca "$ZK_FLEET_CA"
  done
done

# The table.
{
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on $(nproc) cores; load average (1 min) at each row's end in the last column."
  echo
  echo "| set-up | players stored | rank p50 / p99, 1 client | page p50 / p99, 1 client | reads/s, $clients clients | read p99 | uploads/s, $clients clients | upload p99 | errors (reads, uploads) | load |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  tail -n +2 "$out/figures.tsv" | awk -F'\t' '{ printf "| %s | %s | %s / %s ms | %s / %s ms | %s | %s ms | %s | %s ms | %s, %s | %s |\n", $1, $2, $5, $3, $6, $4, $7, $8, $10, $11, $9, $12, $13 }'
} >"$out/figures.md"
cat "$out/figures.md"

if [[ -n $plot ]]; then
  for s in sqlite postgresql postgresql+redis fleet-1 fleet-2 fleet-4; do
    awk -F'\t' -v s="$s" '$1 == s { print $2, $3, $4, $8 }' "$out/figures.tsv" >"$out/plot-$s.dat"
  done
  gnuplot <<EOF
set terminal pngcairo size 1500,520 font "DejaVu Sans,11"
set output "$plot"
set multiplot layout 1,3 title "zarketa-service: p99 latency against players stored (this machine, $(date -u '+%Y-%m-%d'))"
set logscale xy
set xlabel "players stored"
set ylabel "p99, ms"
set grid
set key top left
set format x "10^{%L}"
set xrange [*:*]
set title "rank, 1 client"
plot for [s in "sqlite postgresql postgresql+redis fleet-1 fleet-2 fleet-4"] "$out/plot-".s.".dat" using 1:2 with linespoints lw 2 title s
set title "page, 1 client"
plot for [s in "sqlite postgresql postgresql+redis fleet-1 fleet-2 fleet-4"] "$out/plot-".s.".dat" using 1:3 with linespoints lw 2 title s
set title "pages and ranks, $clients clients"
plot for [s in "sqlite postgresql postgresql+redis fleet-1 fleet-2 fleet-4"] "$out/plot-".s.".dat" using 1:4 with linespoints lw 2 title s
unset multiplot
EOF
  say "plot written to $plot"
fi
say "done: $out/figures.md"
