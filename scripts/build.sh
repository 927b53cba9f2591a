#!/usr/bin/env bash
# Configures and builds one preset (release unless VIDORA_PRESET says otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${VIDORA_PRESET:-release}"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${VIDORA_JOBS:-$(nproc)}"
