#!/usr/bin/env bash
# Installs every Debian package the studio, its server, the tests and the benchmarks need.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-declarative-dev qt6-multimedia-dev qtkeychain-qt6-dev qt6-qpa-plugins
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtmultimedia
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick-controls qml6-module-qtquick-templates
  qml6-module-qtquick-layouts qml6-module-qtquick-shapes
  libsndfile1-dev libturbojpeg0-dev libcpp-httplib-dev nlohmann-json3-dev libsqlite3-dev
  libsodium-dev libssl-dev zlib1g-dev libbrotli-dev libpq-dev postgresql
  gstreamer1.0-plugins-good gstreamer1.0-plugins-base gstreamer1.0-plugins-bad gstreamer1.0-libav
  ffmpeg sox libsox-fmt-all espeak-ng vorbis-tools
  pulseaudio pulseaudio-utils gnome-keyring dbus dbus-x11 xvfb xauth
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang clang-format libclang-rt-14-dev wrk nginx curl fonts-dejavu-core chromium poppler-utils nodejs
  dpkg-dev lintian desktop-file-utils appstream librsvg2-bin systemd adduser groff-base
)

# The browser tests' driver, at the versions package-lock.json pins.
# Debian's own nodejs comes without npm (its npm package); some nodejs builds carry it inside.
install_node_modules() {
  if ! command -v npm >/dev/null; then
    ${SUDO:-} apt-get install -y -qq --no-install-recommends npm
  fi
  local root
  root="$(cd "$(dirname "$0")/.." && pwd)"
  # Installed already at the pinned versions: nothing to fetch. The stamp holds the digest of
  # the lock file it was installed from (a file's time says nothing after a fresh checkout).
  local digest stamp="$root/node_modules/.vidora-lock-digest"
  digest="$(sha256sum "$root/package-lock.json" | cut -d' ' -f1)"
  if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$digest" ]; then return 0; fi
  (cd "$root" && npm ci --no-audit --no-fund --silent)
  echo "$digest" >"$stamp"
}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  install_node_modules
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_node_modules
