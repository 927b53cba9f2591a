#!/usr/bin/env bash
# Builds and starts the studio with its companion server on loopback.
# Without a display it runs the headless screenshot tour instead.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh
. scripts/env.sh

port="${VIDORA_PORT:-8377}"
data="${VIDORA_DATA:-$HOME/.local/share/vidora-server}"
server_pid=""
if [ -x "$VIDORA_BUILD_DIR/server/vidora-server" ]; then
  mkdir -p "$data"
  "$VIDORA_BUILD_DIR/server/vidora-server" --port "$port" --data "$data" \
      --content "$(pwd)/server/content" &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  echo "run: studio server on http://127.0.0.1:$port (data in $data)"
fi
export VIDORA_SERVER="${VIDORA_SERVER:-http://127.0.0.1:$port}"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$VIDORA_BUILD_DIR/vidora" "$@"
else
  out="$(pwd)/build/tour"
  echo "run: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)."
  echo "run: running the headless screenshot tour instead; pictures go to $out"
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
    "$VIDORA_BUILD_DIR/vidora-tour" "$out" --storage "$(pwd)/build/tour-storage" --camera=testpattern
  echo "run: tour written:"; ls -1 "$out"
fi
