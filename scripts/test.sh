#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite under the test rigs:
# a private PulseAudio daemon (audio) and a D-Bus session with gnome-keyring (credentials).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
. scripts/env.sh
. scripts/audio-rig.sh
start_audio_rig
trap stop_audio_rig EXIT

ctest_cmd=(ctest --test-dir "$VIDORA_BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600 "$@")
if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
  dbus-run-session -- ./scripts/keyring-rig.sh "${ctest_cmd[@]}"
else
  "${ctest_cmd[@]}"
fi
