# Sourced by the scripts: a private runtime folder so Qt, PulseAudio and D-Bus never touch the user's.
export VIDORA_BUILD_DIR="${VIDORA_BUILD_DIR:-$(pwd)/build/${VIDORA_PRESET:-release}}"
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -w "${XDG_RUNTIME_DIR}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d /tmp/vidora-runtime.XXXXXX)"
  export XDG_RUNTIME_DIR
fi
chmod 700 "$XDG_RUNTIME_DIR"
