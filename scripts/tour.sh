#!/usr/bin/env bash
# Writes PNGs of every page into build/tour (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
. scripts/env.sh
out="${1:-$(pwd)/build/tour}"
rm -rf "$(pwd)/build/tour-storage"
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$VIDORA_BUILD_DIR/vidora" --tour "$out" --storage "$(pwd)/build/tour-storage" --camera=testpattern
ls -1 "$out"
