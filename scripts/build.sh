#!/usr/bin/env bash
# Configures and builds one preset (release unless VIDORA_PRESET says otherwise); VIDORA_TARGETS
# limits the build to those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${VIDORA_PRESET:-release}"
cmake --preset "$preset" >/dev/null
targets=()
for target in ${VIDORA_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build --preset "$preset" -j "${VIDORA_JOBS:-$(nproc)}" "${targets[@]}"
