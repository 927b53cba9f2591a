# Sourced by the test script: a private PulseAudio daemon with two null sinks ("speaker",
# "micfeed") and a source "virtmic" that hears what is played into "micfeed".
start_audio_rig() {
  command -v pulseaudio >/dev/null || { echo "audio rig: pulseaudio missing"; return 0; }
  export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
  mkdir -p "$PULSE_RUNTIME_PATH"
  pulseaudio --daemonize=yes --exit-idle-time=-1 -n --use-pid-file=yes \
    --load=module-native-protocol-unix \
    --load="module-null-sink sink_name=speaker" \
    --load="module-null-sink sink_name=micfeed" >/dev/null 2>&1 || { echo "audio rig: daemon failed"; return 0; }
  for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl load-module module-remap-source master=micfeed.monitor source_name=virtmic >/dev/null
  pactl set-default-sink speaker >/dev/null
  pactl set-default-source virtmic >/dev/null
  export VIDORA_AUDIO_RIG=1
  echo "audio rig: up"
}
stop_audio_rig() {
  [ "${VIDORA_AUDIO_RIG:-}" = 1 ] && pactl exit >/dev/null 2>&1 || true
}
