#!/usr/bin/env bash
# Builds the release preset and runs every benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
VIDORA_PRESET=release ./scripts/build.sh
. scripts/env.sh
# The server benchmarks measure PostgreSQL too, on a private cluster with fsync on.
. scripts/pg-rig.sh
PG_RIG_DURABLE=1 start_pg_rig
trap stop_pg_rig EXIT
[ -n "${VIDORA_TEST_POSTGRES:-}" ] && export VIDORA_BENCH_POSTGRES="$VIDORA_TEST_POSTGRES"
for b in "$VIDORA_BUILD_DIR"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
# The web version in Debian's chromium against the real server, on loopback.
echo "== web version"
node bench/web/webVersion.bench.mjs "$VIDORA_BUILD_DIR/server/vidora-server-testing"
echo "== browser studio"
node bench/web/studio.bench.mjs "$VIDORA_BUILD_DIR/server/vidora-server-testing"
