#!/usr/bin/env bash
# The tour without --storage makes its films in a temporary folder of its own and removes it: the
# user's data folder (and home) get no file, the temporary folder is left empty, the pictures are
# written.
#   check-tour-storage.sh TOUR
set -euo pipefail
tour="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/data" "$work/tmp" "$work/runtime"
chmod 700 "$work/runtime"
env -u VIDORA_SERVER HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" \
  XDG_CACHE_HOME="$work/cache" TMPDIR="$work/tmp" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software \
  "$tour" --server http://127.0.0.1:9 "$work/out" >"$work/tour.log" 2>&1 ||
  { tail -20 "$work/tour.log"; echo "the tour failed"; exit 1; }
status=0
pictures="$(find "$work/out" -name '*.png' | wc -l)"
[ "$pictures" -gt 5 ] || { echo "the tour wrote $pictures pictures"; status=1; }
for folder in "$work/home" "$work/data" "$work/tmp"; do
  left="$(find "$folder" -mindepth 1 | head -5)"
  [ -z "$left" ] || { echo "the tour left in ${folder#"$work"/}:"; echo "$left"; status=1; }
done
exit $status
