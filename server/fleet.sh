#!/usr/bin/env bash
# A local fleet of the profile and score service: PostgreSQL (and Redis, when
# the service can use it) in a folder of their own, N zarketa-service
# processes on loopback, and HAProxy in front, terminating TLS with a
# certificate from a test authority made here and checking each process's
# health route. Everything listens on 127.0.0.1 only.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

usage() {
  cat <<'EOF'
Usage: server/fleet.sh start [options]      start a fleet, print where it answers
       server/fleet.sh stop --dir DIR       stop the fleet kept in DIR, remove nothing
       server/fleet.sh roll --dir DIR       restart each service process in turn (a
                                            rolling restart: drain, start, wait healthy)
       server/fleet.sh status --dir DIR     what runs, and each process's health
       server/fleet.sh kill-service N --dir DIR
                                            kill service process N (SIGKILL: no drain)
       server/fleet.sh start-service N --dir DIR
                                            start service process N again on its port
                                            and wait until it is healthy
       server/fleet.sh restart-redis --dir DIR
                                            stop Redis and start it again on its port;
                                            it keeps nothing, so it comes back empty
       server/fleet.sh restart-postgres --dir DIR
                                            stop PostgreSQL at once (no clean shutdown:
                                            as after a crash) and start it again
       server/fleet.sh balance --dir DIR --use K
                                            the balancer sends players to the first K
                                            service processes only (the others keep
                                            running); a new balancer takes the port over
       server/fleet.sh run [options] -- COMMAND [ARGS...]
                                            start, run COMMAND, stop; exits with
                                            COMMAND's status

Options of start and run:
  --dir DIR          the fleet's folder (default: a new one under /tmp); it keeps
                     the databases, the logs, the test certificate authority and
                     fleet.env, which names everything below
  --services N       service processes behind the balancer (default 2)
  --port P           the balancer's TLS port on 127.0.0.1 (default: a free one)
  --store KIND       postgresql (default) or sqlite (one SQLite file shared by
                     every process, for a fleet without PostgreSQL)
  --build DIR        the build tree holding server/zarketa-service (default: build/
                     beside this script's folder)
  --program FILE     the zarketa-service program itself (instead of --build)
  --workers N        workers of each service process (default 256)
  --plain            the balancer also answers plain HTTP on a second loopback port
                     (ZK_FLEET_PLAIN_URL), for a client that cannot be given the
                     test authority

COMMAND (run) and every later shell can read the fleet from fleet.env or from
these variables, set for COMMAND:
  ZK_FLEET_URL    https://127.0.0.1:P/ (give it to the game's --service-url)
  ZK_FLEET_CA     the test authority's certificate (zarketa-load --ca)
  ZK_FLEET_STORE  the store's location for zarketa-load --store (no password:
                  PostgreSQL's is in the password file PGPASSFILE names)
  ZK_FLEET_LEADERBOARD  the Redis index's address, "" without one (zarketa-load
                  --leaderboard, so that a --fill reaches the index too)
  ZK_FLEET_DIR    the fleet's folder
  ZK_FLEET_PLAIN_URL  http://127.0.0.1:Q/ with --plain
  PGPASSFILE      the password file for the store

Needs: haproxy, openssl, postgresql (and redis-server when the service offers
--leaderboard). When run as root, PostgreSQL runs as the unprivileged "nobody".
EOF
}

die() { echo "fleet: $*" >&2; exit 1; }

# ------------------------------------------------------------ helpers

port_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

free_port() {
  local p
  for _ in $(seq 200); do
    p=$((20000 + RANDOM % 40000))
    if port_free "$p"; then echo "$p"; return; fi
  done
  die "no free port found on 127.0.0.1"
}

# Runs a command as the unprivileged account when we are root.
as_pg() {
  if [[ $(id -u) == 0 ]]; then
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$dir/pg" "$@"
  else
    "$@"
  fi
}

wait_gone() {  # pid, seconds
  local pid=$1 n=$(( $2 * 10 ))
  while kill -0 "$pid" 2>/dev/null && (( n-- > 0 )); do sleep 0.1; done
  if kill -0 "$pid" 2>/dev/null; then
    echo "fleet: process $pid did not stop in $2 s; killing it" >&2
    kill -KILL "$pid" 2>/dev/null || true
  fi
}

health_of() {  # port -> HTTP status of the health route ("000" when nothing answers)
  curl -s -o /dev/null -w '%{http_code}' --max-time 2 "http://127.0.0.1:$1/health" || true
}

wait_healthy() {  # port, seconds
  local n=$(( $2 * 10 ))
  while [[ $(health_of "$1") != 200 ]]; do
    (( n-- > 0 )) || return 1
    sleep 0.1
  done
}

save_env() {
  {
    printf 'ZK_FLEET_DIR=%q\n' "$dir"
    printf 'ZK_FLEET_URL=%q\n' "$url"
    printf 'ZK_FLEET_CA=%q\n' "$dir/tls/ca.pem"
    printf 'ZK_FLEET_PLAIN_URL=%q\n' "${plain_url:-}"
    printf 'ZK_FLEET_STORE=%q\n' "$store_location"
    printf 'ZK_FLEET_LEADERBOARD=%q\n' "${leaderboard_url:-}"
    printf 'PGPASSFILE=%q\n' "$dir/pgpass"
    printf 'service_bin=%q\n' "$service_bin"
    printf 'service_args=%q\n' "$service_args"
    printf 'service_ports=%q\n' "${service_ports[*]}"
    printf 'haproxy_pid=%q\n' "${haproxy_pid:-}"
    printf 'redis_pid=%q\n' "${redis_pid:-}"
    printf 'pg_bin=%q\n' "${pg_bin:-}"
  } >"$dir/fleet.env"
}

load_env() {
  [[ -n ${dir:-} ]] || die "--dir DIR names the fleet"
  [[ -f $dir/fleet.env ]] || die "$dir holds no fleet (no fleet.env)"
  # shellcheck disable=SC1091
  source "$dir/fleet.env"
  read -r -a service_ports <<<"$service_ports"
  store_location=$ZK_FLEET_STORE url=$ZK_FLEET_URL
  leaderboard_url=$ZK_FLEET_LEADERBOARD plain_url=$ZK_FLEET_PLAIN_URL
  export PGPASSFILE
}

# ------------------------------------------------------------ parts

make_certificates() {
  mkdir -p "$dir/tls"
  (
    cd "$dir/tls"
    umask 077
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem \
      -days 7 -subj "/CN=Zarketa fleet test authority" \
      -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr \
      -subj "/CN=localhost" 2>/dev/null
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n' >server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.crt -days 7 \
      -extfile server.ext 2>/dev/null
    cat server.crt server.key >server.pem
    # The authority signs nothing more: its key is not kept.
    rm -f ca.key ca.srl server.csr server.ext server.key
    chmod 644 ca.pem
  ) || die "openssl could not make the test certificates"
}

pg_options() {  # port
  echo "-c listen_addresses=127.0.0.1 -p $1 -k $dir/pg -c max_connections=200"
}

start_postgres() {
  pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  [[ -x $pg_bin/initdb ]] || die "PostgreSQL is not installed (Debian package postgresql)"
  local pg_port password
  pg_port=$(free_port)
  password=$(openssl rand -hex 24)
  mkdir -p "$dir/pg"
  chmod 711 "$dir"
  (umask 077; printf '%s\n' "$password" >"$dir/pg/pwfile")
  if [[ $(id -u) == 0 ]]; then
    chown -R 65534:65534 "$dir/pg"
    as_pg test -r "$dir/pg/pwfile" ||
      die "the unprivileged account cannot reach $dir/pg: make every folder above it searchable (chmod o+x)"
  fi
  as_pg "$pg_bin/initdb" -D "$dir/pg/data" -U zarketa --pwfile="$dir/pg/pwfile" -A scram-sha-256 \
    -E UTF8 --locale=C >"$dir/pg/initdb.log" 2>&1 || { cat "$dir/pg/initdb.log" >&2; die "initdb failed"; }
  rm -f "$dir/pg/pwfile"
  save_env
  # A port found free may be taken before the server binds it: try another.
  local attempt
  for attempt in 1 2 3; do
    if as_pg "$pg_bin/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/postgres.log" -w -t 60 \
      -o "$(pg_options "$pg_port")" start >/dev/null; then
      break
    fi
    (( attempt < 3 )) || { tail -n 20 "$dir/pg/postgres.log" >&2; die "PostgreSQL did not start"; }
    echo "fleet: PostgreSQL could not start on port $pg_port; trying another" >&2
    pg_port=$(free_port)
  done
  (umask 077; printf '127.0.0.1:%s:*:zarketa:%s\n' "$pg_port" "$password" >"$dir/pgpass")
  export PGPASSFILE=$dir/pgpass
  "$pg_bin/createdb" -h 127.0.0.1 -p "$pg_port" -U zarketa zarketa || die "createdb failed"
  store_location="postgresql://zarketa@127.0.0.1:$pg_port/zarketa"
  save_env
}

start_redis() {  # port (default: a free one)
  command -v redis-server >/dev/null || die "redis-server is not installed (Debian package redis-server)"
  local redis_port=${1:-}
  [[ -n $redis_port ]] || redis_port=$(free_port)
  mkdir -p "$dir/redis"
  redis-server --bind 127.0.0.1 --port "$redis_port" --save '' --appendonly no --dir "$dir/redis" \
    --logfile "$dir/redis/redis.log" --daemonize no </dev/null >/dev/null 2>&1 &
  redis_pid=$!
  save_env
  for _ in $(seq 200); do
    port_free "$redis_port" || break
    kill -0 "$redis_pid" 2>/dev/null || break
    sleep 0.1
  done
  port_free "$redis_port" && die "redis-server did not start (see $dir/redis/redis.log)"
  [[ -n ${1:-} ]] && return
  leaderboard_url=redis://127.0.0.1:$redis_port
  service_args+=" --leaderboard $leaderboard_url"
  save_env
}

listening_lines() {  # log -> how many times the process said where it listens (0 before the log exists)
  local n
  n=$(grep -c "listening on" "$1" 2>/dev/null) || true
  echo "${n:-0}"
}

listening_lines() {  # log -> how many times the process said it listens
  local n
  n=$(grep -c "listening on" "$1" 2>/dev/null || true)
  echo "${n:-0}"
}

start_service() {  # index, port (0: any)
  local i=$1 port=$2 log="$dir/service-$1.log" before
  before=$(listening_lines "$log")
  # shellcheck disable=SC2086
  "$service_bin" --port "$port" --store "$store_location" $service_args >>"$log" 2>&1 </dev/null &
  echo $! >"$dir/service-$i.pid"
  local n=300
  while (( $(listening_lines "$log") <= before )); do
    kill -0 "$(cat "$dir/service-$i.pid")" 2>/dev/null || { cat "$log" >&2; die "service $i did not start"; }
    (( n-- > 0 )) || die "service $i did not start in 30 s"
    sleep 0.1
  done
  if [[ $port == 0 ]]; then
    port=$(grep "listening on" "$log" | tail -1 | sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\)\/.*/\1/p')
  fi
  service_ports[i]=$port
  save_env
}

write_haproxy_config() {  # the first K service processes (default: all)
  local use=${1:-${#service_ports[@]}}
  {
    cat <<EOF
global
  maxconn 8192
  ssl-default-bind-options ssl-min-ver TLSv1.2

defaults
  mode http
  timeout connect 2s
  timeout client 30s
  timeout server 30s
  timeout check 2s
  # A client must send its request whole within this time (slow senders stop at the edge).
  timeout http-request 10s
  timeout http-keep-alive 10s
  option http-keep-alive
  # A refused connection, or one closed before any answer, is tried again on
  # another process: a score upload keeps the best, so a replay changes nothing.
  retries 3
  option redispatch 1
  retry-on conn-failure empty-response

frontend players
  bind 127.0.0.1:$balancer_port ssl crt $dir/tls/server.pem alpn http/1.1
$( [[ -n ${plain_port:-} ]] && echo "  bind 127.0.0.1:$plain_port" )
  # Metrics are read on each process directly, not by players.
  http-request deny deny_status 404 if { path /metrics }
  default_backend services

backend services
  balance roundrobin
  option httpchk GET /health
  http-check expect status 200
  default-server check inter 500ms fastinter 250ms downinter 500ms rise 2 fall 2 maxconn $(( workers * 3 / 4 ))
EOF
    local i
    for i in "${!service_ports[@]}"; do
      if (( i < use )); then echo "  server s$i 127.0.0.1:${service_ports[i]}"; fi
    done
  } >"$dir/haproxy.cfg"
}

start_haproxy() {
  command -v haproxy >/dev/null || die "haproxy is not installed (Debian package haproxy)"
  write_haproxy_config
  haproxy -c -q -f "$dir/haproxy.cfg" || die "the balancer's configuration is refused (see $dir/haproxy.cfg)"
  haproxy -db -f "$dir/haproxy.cfg" </dev/null >>"$dir/haproxy.log" 2>&1 &
  haproxy_pid=$!
  save_env
  local n=100
  until curl -s -o /dev/null --cacert "$dir/tls/ca.pem" --max-time 2 "${url}health"; do
    if ! kill -0 "$haproxy_pid" 2>/dev/null; then
      # Its port was taken after it was found free: once more on another, unless it was asked for.
      if [[ -z $port_asked && ${haproxy_retried:-0} == 0 ]]; then
        haproxy_retried=1
        echo "fleet: the balancer could not start on port $balancer_port; trying another" >&2
        balancer_port=$(free_port)
        url="https://127.0.0.1:$balancer_port/"
        start_haproxy
        return
      fi
      cat "$dir/haproxy.log" >&2
      die "haproxy did not start"
    fi
    (( n-- > 0 )) || die "the balancer does not answer on $url"
    sleep 0.1
  done
  # Until the checks have seen each process, the balancer may call some down.
  n=100
  until [[ $(curl -s -o /dev/null -w '%{http_code}' --cacert "$dir/tls/ca.pem" --max-time 2 "${url}health") == 200 ]]; do
    (( n-- > 0 )) || die "no service is healthy behind the balancer"
    sleep 0.1
  done
}

# ------------------------------------------------------------ commands

cmd_start() {
  if [[ -z ${dir:-} ]]; then dir=$(mktemp -d /tmp/zk-fleet.XXXXXX); fi
  mkdir -p "$dir"
  dir=$(cd "$dir" && pwd)
  [[ -f $dir/fleet.env ]] && die "$dir already holds a fleet (stop it first)"
  we_started=1
  service_bin=${program:-$build/server/zarketa-service}
  [[ -x $service_bin ]] || die "no $service_bin: build first (cmake --build build)"
  local grace=2
  service_args="--quiet --workers $workers --drain-grace $grace"
  service_ports=()
  url="" store_location="" haproxy_pid="" redis_pid="" pg_bin="" leaderboard_url=""
  save_env
  make_certificates
  case $store in
    postgresql) start_postgres ;;
    sqlite) store_location=$dir/service.db ;;
    *) die "--store wants postgresql or sqlite, not $store" ;;
  esac
  local help
  help=$("$service_bin" --help)
  if [[ $help == *--leaderboard* ]]; then start_redis; fi
  # The first process makes the schema; the others then start side by side.
  start_service 0 0
  local i
  for (( i = 1; i < services; i++ )); do start_service "$i" 0; done
  port_asked=$balancer_port
  if [[ -z $balancer_port ]]; then balancer_port=$(free_port); fi
  url="https://127.0.0.1:$balancer_port/"
  plain_url=""
  if [[ $plain == 1 ]]; then plain_port=$(free_port); plain_url="http://127.0.0.1:$plain_port/"; fi
  save_env
  start_haproxy
  start_ok=1
  echo "fleet: $services service processes behind https://127.0.0.1:$balancer_port/ (store $store_location)"
  [[ -n $plain_url ]] && echo "fleet: plain HTTP on $plain_url"
  echo "fleet: folder $dir; stop it with: $0 stop --dir $dir"
}

cmd_stop() {
  load_env
  # The balancer first, so nothing new reaches the processes; then each
  # process drains; then the stores.
  if [[ -n ${haproxy_pid:-} ]] && kill -0 "$haproxy_pid" 2>/dev/null; then
    kill -USR1 "$haproxy_pid"  # soft stop: finishes the connections it has
    wait_gone "$haproxy_pid" 15
  fi
  # Every process started, by its pid file: also one whose start failed half way.
  local file pid pids=()
  for file in "$dir"/service-*.pid; do
    [[ -f $file ]] || continue
    pid=$(cat "$file")
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then
      kill -TERM "$pid" 2>/dev/null || true
      pids+=("$pid")
    fi
  done
  for pid in "${pids[@]}"; do wait_gone "$pid" 20; done
  rm -f "$dir"/service-*.pid
  if [[ -n ${redis_pid:-} ]] && kill -0 "$redis_pid" 2>/dev/null; then
    kill -TERM "$redis_pid"
    wait_gone "$redis_pid" 10
  fi
  if [[ -n ${pg_bin:-} && -d $dir/pg/data ]]; then
    as_pg "$pg_bin/pg_ctl" -D "$dir/pg/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  fi
  mv -f "$dir/fleet.env" "$dir/fleet.env.stopped"
  echo "fleet: stopped (the folder $dir is left as it is)"
}

cmd_roll() {
  load_env
  local i pid
  for i in "${!service_ports[@]}"; do
    pid=$(cat "$dir/service-$i.pid")
    kill -TERM "$pid"
    wait_gone "$pid" 30
    start_service "$i" "${service_ports[i]}"
    wait_healthy "${service_ports[i]}" 10 || die "service $i is not healthy after its restart"
    # The balancer needs two good checks (rise 2) before it sends players back.
    sleep 1.2
    echo "fleet: service $i restarted on port ${service_ports[i]}"
  done
}

service_index() {
  load_env
  [[ -n ${target:-} ]] || die "$command needs the number of a service process"
  [[ -n ${service_ports[target]:-} ]] || die "the fleet has no service process $target (0 to $(( ${#service_ports[@]} - 1 )))"
}

cmd_kill_service() {
  service_index
  local pid
  pid=$(cat "$dir/service-$target.pid")
  kill -KILL "$pid" 2>/dev/null || true
  wait_gone "$pid" 5
  echo "fleet: service $target (pid $pid) killed"
}

cmd_start_service() {
  service_index
  local pid
  pid=$(cat "$dir/service-$target.pid")
  kill -0 "$pid" 2>/dev/null && die "service $target still runs (pid $pid)"
  start_service "$target" "${service_ports[target]}"
  wait_healthy "${service_ports[target]}" 20 || die "service $target is not healthy after its start"
  echo "fleet: service $target started again on port ${service_ports[target]}"
}

cmd_restart_redis() {
  load_env
  [[ -n ${redis_pid:-} && -n ${ZK_FLEET_LEADERBOARD:-} ]] || die "this fleet runs no Redis"
  local port=${ZK_FLEET_LEADERBOARD##*:}
  kill -TERM "$redis_pid" 2>/dev/null || true
  wait_gone "$redis_pid" 10
  start_redis "$port"
  echo "fleet: Redis restarted on port $port (empty)"
}

cmd_restart_postgres() {
  load_env
  [[ -n ${pg_bin:-} && -d $dir/pg/data ]] || die "this fleet runs no PostgreSQL"
  local port=${ZK_FLEET_STORE##*:}
  port=${port%%/*}
  as_pg "$pg_bin/pg_ctl" -D "$dir/pg/data" -m immediate -w -t 30 stop >/dev/null \
    || die "PostgreSQL did not stop (see $dir/pg/postgres.log)"
  as_pg "$pg_bin/pg_ctl" -D "$dir/pg/data" -l "$dir/pg/postgres.log" -w -t 60 -o "$(pg_options "$port")" start >/dev/null \
    || { tail -n 20 "$dir/pg/postgres.log" >&2; die "PostgreSQL did not start again"; }
  echo "fleet: PostgreSQL restarted on port $port"
}

cmd_balance() {
  load_env
  [[ -n ${use:-} ]] || die "balance needs --use K"
  (( use <= ${#service_ports[@]} )) || die "the fleet has only ${#service_ports[@]} service processes"
  local old=$haproxy_pid balancer_port
  balancer_port=${url##*:}
  balancer_port=${balancer_port%/}
  if [[ -n ${ZK_FLEET_PLAIN_URL:-} ]]; then
    plain_port=${ZK_FLEET_PLAIN_URL##*:}
    plain_port=${plain_port%/}
  fi
  write_haproxy_config "$use"
  haproxy -c -q -f "$dir/haproxy.cfg" || die "the balancer's configuration is refused (see $dir/haproxy.cfg)"
  # The new balancer binds beside the old one, which then finishes its connections and ends.
  haproxy -db -f "$dir/haproxy.cfg" -sf "$old" </dev/null >>"$dir/haproxy.log" 2>&1 &
  haproxy_pid=$!
  plain_url=${ZK_FLEET_PLAIN_URL:-}
  save_env
  wait_gone "$old" 15
  local n=100
  until [[ $(curl -s -o /dev/null -w '%{http_code}' --cacert "$ZK_FLEET_CA" --max-time 2 "${url}health") == 200 ]]; do
    (( n-- > 0 )) || die "no service is healthy behind the new balancer"
    sleep 0.1
  done
  # Until two checks pass (rise 2) a process gets no players: wait for all K.
  sleep 1.2
  echo "fleet: the balancer sends players to $use of ${#service_ports[@]} service processes"
}

cmd_status() {
  load_env
  echo "balancer $ZK_FLEET_URL (pid $haproxy_pid): $(kill -0 "$haproxy_pid" 2>/dev/null && echo running || echo gone)"
  local i
  for i in "${!service_ports[@]}"; do
    echo "service $i port ${service_ports[i]} pid $(cat "$dir/service-$i.pid"): health $(health_of "${service_ports[i]}")"
  done
  echo "store $ZK_FLEET_STORE"
}

# ------------------------------------------------------------ arguments

command=${1:-}
[[ -n $command ]] || { usage >&2; exit 2; }
shift
dir=""
services=2
balancer_port=""
store=postgresql
build=$(cd "$here/.." && pwd)/build
workers=256
program=""
plain=0
run_command=()
target=""
use=""
if [[ $command == kill-service || $command == start-service ]] && [[ ${1:-} =~ ^[0-9]+$ ]]; then
  target=$1
  shift
fi
while (( $# )); do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --dir) dir=${2:?--dir needs a folder}; shift 2 ;;
    --services) services=${2:?}; shift 2; [[ $services =~ ^[1-9][0-9]?$ ]] || { echo "fleet: --services wants 1 to 99" >&2; exit 2; } ;;
    --port) balancer_port=${2:?}; shift 2; [[ $balancer_port =~ ^[0-9]+$ ]] && (( balancer_port > 0 && balancer_port < 65536 )) || { echo "fleet: --port wants a port number" >&2; exit 2; } ;;
    --store) store=${2:?}; shift 2 ;;
    --build) build=${2:?}; shift 2 ;;
    --program) program=${2:?}; shift 2 ;;
    --plain) plain=1; shift ;;
    --use) use=${2:?}; shift 2; [[ $use =~ ^[1-9][0-9]?$ ]] || { echo "fleet: --use wants 1 to 99" >&2; exit 2; } ;;
    --workers) workers=${2:?}; shift 2; [[ $workers =~ ^[1-9][0-9]*$ ]] || { echo "fleet: --workers wants a number" >&2; exit 2; } ;;
    --) shift; run_command=("$@"); break ;;
    *) echo "fleet: unknown argument \"$1\" (see --help)" >&2; exit 2 ;;
  esac
done

# A start that fails half way stops what it had started; a run always stops.
start_ok=0
we_started=0
own_dir=""
cleanup() {
  if [[ $we_started == 1 && ( $command == run || $start_ok != 1 ) ]]; then
    if [[ -n $dir && -f $dir/fleet.env ]]; then (cmd_stop >/dev/null 2>&1) || true; fi
    if [[ -n $own_dir ]]; then rm -rf "$own_dir"; fi
  fi
}

case $command in
  -h|--help|help) usage ;;
  start) trap cleanup EXIT; cmd_start ;;
  stop) cmd_stop ;;
  roll) cmd_roll ;;
  status) cmd_status ;;
  kill-service) cmd_kill_service ;;
  start-service) cmd_start_service ;;
  restart-redis) cmd_restart_redis ;;
  restart-postgres) cmd_restart_postgres ;;
  balance) cmd_balance ;;
  run)
    (( ${#run_command[@]} )) || { echo "fleet: run needs -- COMMAND" >&2; exit 2; }
    if [[ -z $dir ]]; then dir=$(mktemp -d /tmp/zk-fleet.XXXXXX); own_dir=$dir; fi
    trap cleanup EXIT
    cmd_start
    export ZK_FLEET_DIR=$dir ZK_FLEET_URL=$url ZK_FLEET_CA=$dir/tls/ca.pem ZK_FLEET_STORE=$store_location
    export ZK_FLEET_PLAIN_URL=$plain_url ZK_FLEET_LEADERBOARD=${leaderboard_url:-}
    export PGPASSFILE=$dir/pgpass
    set +e
    "${run_command[@]}"
    status=$?
    set -e
    exit $status
    ;;
  *) echo "fleet: unknown command \"$command\" (see --help)" >&2; exit 2 ;;
esac
