#!/usr/bin/env bash
# Bounded load test of vidora-server on loopback with wrk: the film list and the login.
#   bench/server/load.sh [BUILD_DIR] [SECONDS] [CONNECTIONS] [BACKEND] [PROCESSES] [FRONT]
# BACKEND is sqlite (the file in the data folder) or postgres (a private cluster started for
# the run, fsync on); PROCESSES servers share the database and the data folder, each loaded by
# its own wrk with CONNECTIONS / PROCESSES connections, as a proxy would spread them. FRONT
# "nginx" puts the shipped nginx site in front instead (plain http on a free port, its upstream
# naming the processes): one wrk with CONNECTIONS connections loads them through it.
# Prints requests per second and latency percentiles; exits non-zero on any error.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/release}"
duration="${2:-10}"
connections="${3:-16}"
backend="${4:-sqlite}"
processes="${5:-1}"
front="${6:-direct}"
server="$build/server/vidora-server"
[ -x "$server" ] || { echo "load: $server missing; build first"; exit 1; }
command -v wrk >/dev/null || { echo "load: wrk missing (scripts/setup.sh installs it)"; exit 1; }

work="$(mktemp -d)"
pids=()
pg_dir=""
nginx_pid=""
cleanup() {
  [ -n "$nginx_pid" ] && { kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; }
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  [ -n "$pg_dir" ] && scripts/pg-rig.sh stop "$pg_dir" && rm -rf "$pg_dir"
  rm -rf "$work"
}
trap cleanup EXIT

database=()
if [ "$backend" = postgres ]; then
  out="$(PG_RIG_DURABLE=1 scripts/pg-rig.sh start)"
  pg_dir="$(echo "$out" | sed -n 1p)"
  database=(--database "$(echo "$out" | sed -n 2p)")
fi

urls=()
for i in $(seq 1 "$processes"); do
  "$server" --port 0 --data "$work/data" "${database[@]}" --trusted-proxies 127.0.0.1 >"$work/out$i" 2>"$work/server$i.log" &
  pids+=($!)
  for _ in $(seq 1 100); do grep -q listening "$work/out$i" && break; sleep 0.1; done
  url="$(awk '/listening/ {print $4}' "$work/out$i")"
  [ -n "$url" ] || { echo "load: server $i did not start"; cat "$work/server$i.log"; exit 1; }
  urls+=("$url")
done
curl -sf -d "action=create&name=Belastning&password=hemmelig%20kode&email=last@skole.dk" \
  "${urls[0]}/scripts/data.php" >/dev/null
# Each process verifies the password once; after that the login is remembered.
for url in "${urls[@]}"; do
  curl -sf -d "action=login&name=Belastning&password=hemmelig%20kode" "$url/scripts/data.php" >/dev/null
done

if [ "$front" = nginx ]; then
  nginx=$(command -v nginx || echo /usr/sbin/nginx)
  [ -x "$nginx" ] || { echo "load: nginx missing (scripts/setup.sh installs it)"; exit 1; }
  free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
  port="$(free_port)"
  mkdir -p "$work/nginx"
  upstream=""
  for url in "${urls[@]}"; do upstream="$upstream    server ${url#http://} max_fails=2 fail_timeout=10s;\n"; done
  # The shipped site with plain http where it has https, its upstream naming these processes.
  sed -e '/ssl_/d' -e '/listen \[::\]/d' -e "s/listen 443 ssl http2;/listen 127.0.0.1:$port;/" \
      -e "s/listen 80;/listen 127.0.0.1:$(free_port);/" \
      -e "s|^ *server 127\.0\.0\.1:8377 .*|$upstream|" packaging/nginx/vidora-server.conf >"$work/nginx/site.conf"
  { [ "$(id -u)" = 0 ] && echo "user root;"
    echo "worker_processes auto; pid $work/nginx/nginx.pid; error_log $work/nginx/error.log; events { worker_connections 4096; }"
    echo "http { access_log off;"
    for temp in client_body proxy fastcgi uwsgi scgi; do echo "  ${temp}_temp_path $work/nginx/$temp;"; done
    echo "  include $work/nginx/site.conf; }"; } >"$work/nginx/nginx.conf"
  "$nginx" -p "$work/nginx" -c "$work/nginx/nginx.conf" -g 'daemon off;' 2>"$work/nginx/out" &
  nginx_pid=$!
  for _ in $(seq 1 100); do curl -sf -o /dev/null "http://127.0.0.1:$port/health" && break; sleep 0.1; done
  curl -sf -o /dev/null "http://127.0.0.1:$port/health" || { cat "$work/nginx/error.log"; exit 1; }
  urls=("http://127.0.0.1:$port")
  echo "== through nginx (the shipped site) to ${#pids[@]} process(es)"
fi

status=0
per=$((connections / ${#urls[@]}))
label="$processes process(es)"
[ "$front" = nginx ] && label="$label behind nginx"
for name in filmbrowser login; do
  echo "== $name on $backend, $label: wrk -t2 -c$per -d${duration}s each"
  i=0
  loaders=()
  for url in "${urls[@]}"; do
    i=$((i + 1))
    wrk -t2 -c"$per" -d"${duration}s" --latency -s "bench/server/wrk_$name.lua" \
      "$url/scripts/data.php" >"$work/$name$i.txt" &
    loaders+=($!)
  done
  wait "${loaders[@]}"
  total=0
  for j in $(seq 1 "${#urls[@]}"); do
    cat "$work/$name$j.txt"
    if grep -qE "Non-2xx|Socket errors" "$work/$name$j.txt"; then status=1; fi
    if grep -qE "replies without success: [1-9]" "$work/$name$j.txt"; then status=1; fi
    rps="$(awk '/Requests\/sec/ {print $2}' "$work/$name$j.txt")"
    total="$(awk -v a="$total" -v b="$rps" 'BEGIN {printf "%.0f", a + b}')"
  done
  echo "-- $name on $backend, $label: $total requests/s together"
done
for i in $(seq 1 "$processes"); do
  echo "-- server $i: $(grep -E '^(VmHWM|Threads)' "/proc/${pids[$((i - 1))]}/status" | tr -s ' \t\n' ' ')"
done
[ "$status" = 0 ] && echo "load: no errors" || echo "load: ERRORS seen"
exit "$status"
