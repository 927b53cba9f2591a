#!/usr/bin/env bash
# A private PostgreSQL cluster for the server's tests and benchmarks: initdb into a folder of
# its own, the server listening only on a Unix socket in that folder (no TCP port to collide),
# started and stopped with pg_ctl. PostgreSQL refuses to run as root, so as root the cluster
# belongs to the unprivileged "postgres" user.
#   scripts/pg-rig.sh start [DIR]   makes (first time) and starts the cluster; prints DIR, then
#                                   the connection string of its "postgres" database
#   scripts/pg-rig.sh stop DIR      stops that cluster (its own postmaster only)
#   scripts/pg-rig.sh url DIR       the connection string again
# Sourced (by the test script): start_pg_rig / stop_pg_rig export VIDORA_TEST_POSTGRES and
# VIDORA_PG_RIG. PG_RIG_DURABLE=1 keeps fsync on (benchmarks); tests run without it.

pg_rig_bin() {
  local dir
  for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ] && { echo "$dir"; return 0; }
  done
  command -v initdb >/dev/null && command -v pg_ctl >/dev/null && { dirname "$(command -v initdb)"; return 0; }
  return 1
}

# From the root folder: the caller's working folder may be one the postgres user cannot enter
# (a checkout in a private home or temporary folder), and PostgreSQL's tools would say so.
pg_rig_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then (cd / && runuser -u postgres -- "$@"); else "$@"; fi
}

pg_rig_url() {
  echo "postgresql://postgres@/postgres?host=$1"
}

pg_rig_start() {
  local bin dir="${1:-}"
  bin="$(pg_rig_bin)" || { echo "pg rig: PostgreSQL binaries missing (scripts/setup.sh installs postgresql)" >&2; return 1; }
  if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
    echo "pg rig: running as root and there is no postgres user" >&2
    return 1
  fi
  [ -n "$dir" ] || dir="$(mktemp -d /tmp/vidora-pg.XXXXXX)"
  mkdir -p "$dir"
  dir="$(cd "$dir" && pwd -P)"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    pg_rig_as_owner "$bin/initdb" -D "$dir/data" -U postgres --auth=trust --encoding=UTF8 --locale=C.UTF-8 \
      --no-sync >"$dir/initdb.log" 2>&1 || { echo "pg rig: initdb failed" >&2; cat "$dir/initdb.log" >&2; return 1; }
    {
      echo "listen_addresses = ''"
      echo "unix_socket_directories = '$dir'"
      echo "max_connections = 400"
      echo "shared_buffers = 64MB"
      if [ "${PG_RIG_DURABLE:-}" != 1 ]; then
        echo "fsync = off"
        echo "synchronous_commit = off"
        echo "full_page_writes = off"
      fi
    } >>"$dir/data/postgresql.conf"
  fi
  pg_rig_as_owner "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null ||
    { echo "pg rig: start failed" >&2; cat "$dir/server.log" >&2; return 1; }
  echo "$dir"
  pg_rig_url "$dir"
}

pg_rig_stop() {
  local bin dir="$1"
  dir="$(cd "$dir" 2>/dev/null && pwd -P)" || return 0
  [ -f "$dir/data/postmaster.pid" ] || return 0
  bin="$(pg_rig_bin)" || return 0
  pg_rig_as_owner "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 && return 0
  # Only the postmaster this cluster's own pid file names.
  local pid
  pid="$(head -1 "$dir/data/postmaster.pid" 2>/dev/null || true)"
  [ -n "$pid" ] && kill -TERM "$pid" 2>/dev/null || true
}

start_pg_rig() {
  local out
  out="$(pg_rig_start)" || { echo "pg rig: not started; PostgreSQL tests skip"; return 0; }
  PG_RIG_DIR="$(echo "$out" | sed -n 1p)"
  VIDORA_TEST_POSTGRES="$(echo "$out" | sed -n 2p)"
  VIDORA_PG_RIG="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/pg-rig.sh"
  export PG_RIG_DIR VIDORA_TEST_POSTGRES VIDORA_PG_RIG
  echo "pg rig: up in $PG_RIG_DIR"
}

stop_pg_rig() {
  [ -n "${PG_RIG_DIR:-}" ] || return 0
  pg_rig_stop "$PG_RIG_DIR"
  rm -rf "$PG_RIG_DIR"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -euo pipefail
  case "${1:-}" in
    start) pg_rig_start "${2:-}" ;;
    stop) pg_rig_stop "${2:?DIR}" ;;
    url) pg_rig_url "${2:?DIR}" ;;
    *) echo "usage: $0 start [DIR] | stop DIR | url DIR" >&2; exit 2 ;;
  esac
fi
