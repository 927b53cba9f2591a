#!/usr/bin/env bash
# Writes PNGs of every page into build/tour (headless).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/build.sh
. scripts/env.sh
out="${1:-$(pwd)/build/tour}"
rm -rf "$(pwd)/build/tour-storage" "$(pwd)/build/tour-server"
# The tips page lists the films of a studio server of its own, on a free loopback port.
server=()
if [ -x "$VIDORA_BUILD_DIR/server/vidora-server" ]; then
  mkdir -p "$(pwd)/build/tour-server"
  log="$(pwd)/build/tour-server/server.log"
  "$VIDORA_BUILD_DIR/server/vidora-server" --port 0 --data "$(pwd)/build/tour-server" \
      --content "$(pwd)/server/content" >"$log" 2>&1 &
  server_pid=$!
  trap 'kill "$server_pid" 2>/dev/null || true' EXIT
  for _ in $(seq 1 100); do
    address="$(grep -o 'http://127.0.0.1:[0-9]*' "$log" | head -1 || true)"
    [ -n "$address" ] && break
    sleep 0.05
  done
  [ -n "$address" ] && server=(--server "$address")
fi
QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$VIDORA_BUILD_DIR/vidora-tour" "$out" --storage "$(pwd)/build/tour-storage" --camera=testpattern "${server[@]}"
# The web version's pages (login, the lists, a film playing and edited, its MP4, the film page),
# taken by headless chromium against a server of their own.
testing_server="$VIDORA_BUILD_DIR/server/vidora-server-testing"
if [ -x "$testing_server" ] && command -v node >/dev/null && [ -d node_modules/puppeteer-core ]; then
  node server/tests/browser/webVersion.test.mjs "$testing_server" "$out" >"$(pwd)/build/tour-web.log" 2>&1 ||
    { cat "$(pwd)/build/tour-web.log"; exit 1; }
else
  echo "tour: no web pages (the server, node or puppeteer-core is missing; scripts/setup.sh installs them)"
fi
# The studio in the browser (live picture, onion skin, offline, replay, voice, storage full,
# camera refused), at tablet and phone sizes, from its browser test.
if [ -x "$testing_server" ] && command -v node >/dev/null && [ -d node_modules/puppeteer-core ]; then
  node server/tests/browser/studio.test.mjs "$testing_server" "$out" >"$(pwd)/build/tour-studio.log" 2>&1 ||
    { cat "$(pwd)/build/tour-studio.log"; exit 1; }
fi
# The teacher's pages and the pupils' printed sheet, from the browser test of classes.
if [ -x "$testing_server" ] && command -v node >/dev/null && [ -d node_modules/puppeteer-core ]; then
  node server/tests/browser/classes.test.mjs "$testing_server" "$out" >"$(pwd)/build/tour-classes.log" 2>&1 ||
    { cat "$(pwd)/build/tour-classes.log"; exit 1; }
fi
ls -1 "$out"
