#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite under the test rigs:
# a private PulseAudio daemon (audio), a D-Bus session with gnome-keyring (credentials) and a
# private PostgreSQL cluster (the server's second storage backend).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
. scripts/env.sh
. scripts/audio-rig.sh
. scripts/pg-rig.sh
# Under the thread sanitizer: the suppressions of third-party races, each with its reason. A
# suppression matches a frame of either stack of a report, so the earlier access's stack must still
# be known: with the default history a busy main thread had overwritten it by the time a pooled
# thread of Qt's freed a runnable Qt had made ("failed to restore the stack"), and the report of
# Qt's own hand-over escaped its suppression. A longer history keeps those stacks.
if [ "${VIDORA_PRESET:-}" = tsan ]; then
  export TSAN_OPTIONS="suppressions=$(pwd)/tests/tsan/tsan.supp second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"
fi
start_audio_rig
trap 'stop_pg_rig; stop_audio_rig' EXIT
start_pg_rig

ctest_cmd=(ctest --test-dir "$VIDORA_BUILD_DIR" --output-on-failure -j "${VIDORA_JOBS:-$(nproc)}" --timeout 600)
# Under the sanitizers LeakSanitizer's tracer, which stops every thread for the leak check at the
# end, now and then crashes on a heavily loaded machine after the test itself has passed
# ("Tracer caught signal 11"); such a test gets one more run. A leak or a failure fails both runs.
if [ "${VIDORA_PRESET:-release}" = asan ]; then ctest_cmd+=(--repeat until-pass:2); fi
ctest_cmd+=("$@")
if command -v dbus-run-session >/dev/null && command -v gnome-keyring-daemon >/dev/null; then
  dbus-run-session -- ./scripts/keyring-rig.sh "${ctest_cmd[@]}"
else
  "${ctest_cmd[@]}"
fi
