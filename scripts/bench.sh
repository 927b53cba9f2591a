#!/usr/bin/env bash
# Builds the release preset and runs every benchmark program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
VIDORA_PRESET=release ./scripts/build.sh
. scripts/env.sh
for b in "$VIDORA_BUILD_DIR"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
