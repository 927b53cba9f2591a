#!/usr/bin/env bash
# Bounded load test of vidora-server on loopback with wrk: the film list and the login.
#   bench/server/load.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
# Prints requests per second and latency percentiles; exits non-zero on any error.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/release}"
duration="${2:-10}"
connections="${3:-16}"
server="$build/server/vidora-server"
[ -x "$server" ] || { echo "load: $server missing; build first"; exit 1; }
command -v wrk >/dev/null || { echo "load: wrk missing (scripts/setup.sh installs it)"; exit 1; }

work="$(mktemp -d)"
"$server" --port 0 --data "$work/data" >"$work/out" 2>"$work/server.log" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do grep -q listening "$work/out" && break; sleep 0.1; done
url="$(awk '/listening/ {print $4}' "$work/out")"
[ -n "$url" ] || { echo "load: server did not start"; cat "$work/server.log"; exit 1; }
curl -sf -d "action=create&name=Belastning&password=hemmelig%20kode&email=last@skole.dk" \
  "$url/scripts/data.php" >/dev/null

status=0
for name in filmbrowser login; do
  echo "== $name: wrk -t2 -c$connections -d${duration}s"
  wrk -t2 -c"$connections" -d"${duration}s" --latency -s "bench/server/wrk_$name.lua" \
    "$url/scripts/data.php" | tee "$work/$name.txt"
  if grep -qE "Non-2xx|Socket errors" "$work/$name.txt"; then status=1; fi
  if grep -qE "replies without success: [1-9]" "$work/$name.txt"; then status=1; fi
done
[ "$status" = 0 ] && echo "load: no errors" || echo "load: ERRORS seen"
exit "$status"
