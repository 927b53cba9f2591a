#!/usr/bin/env sh
# Runs inside `dbus-run-session`: starts a private gnome-keyring with an unlocked login
# collection, waits (bounded) until it answers unlocked, then runs the given command.
set -u
export XDG_DATA_HOME="${XDG_RUNTIME_DIR:-/tmp}/keyring-data"
mkdir -p "$XDG_DATA_HOME"
echo -n vidora-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1
i=0
while [ $i -lt 100 ]; do
  if dbus-send --session --print-reply --dest=org.freedesktop.secrets \
       /org/freedesktop/secrets/collection/login org.freedesktop.DBus.Properties.Get \
       string:org.freedesktop.Secret.Collection string:Locked 2>/dev/null | grep -q "boolean false"; then
    export VIDORA_KEYRING_RIG=1
    break
  fi
  i=$((i + 1))
  sleep 0.05
done
[ "${VIDORA_KEYRING_RIG:-}" = 1 ] && echo "keyring rig: up" || echo "keyring rig: not unlocked; keychain tests skip"
exec "$@"
