#!/usr/bin/env bash
# Makes the library sounds under assets/sounds/: the 20 background tracks (snd<ID>.ogg), composed
# by synth.cpp per mood and finished with sox (reverb, loudness, fades), and the four spoken
# prompts, spoken in Danish by espeak-ng. Needs g++, sox, espeak-ng and oggenc (scripts/setup.sh).
# The output is deterministic for a given toolchain; the files are committed.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=assets/sounds
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

g++ -O2 -std=c++20 -o "$work/synth" tools/sounds/synth.cpp

# id mood seed seconds reverb
tracks=(
  "151 action 11 26 20"
  "157 action 23 24 15"
  "169 action 37 24 25"
  "162 love 41 30 60"
  "167 love 53 28 55"
  "174 love 67 32 65"
  "159 scary 71 26 80"
  "160 scary 83 24 75"
  "171 scary 97 28 85"
  "154 drama 101 30 50"
  "166 drama 113 28 45"
  "170 drama 127 30 55"
  "155 comedy 131 24 15"
  "156 comedy 149 22 10"
  "163 comedy 151 26 20"
  "188 atmosphere 163 26 90"
  "189 atmosphere 173 24 85"
  "190 atmosphere 181 28 90"
  "193 atmosphere 191 24 80"
  "196 atmosphere 199 26 95"
)
for line in "${tracks[@]}"; do
  read -r id mood seed seconds reverb <<<"$line"
  "$work/synth" "$mood" "$seed" "$seconds" "$work/raw$id.wav"
  sox "$work/raw$id.wav" "$work/fx$id.wav" gain -6 reverb "$reverb" 50 80 gain -n -3 fade t 0.05 -0 1.5
  oggenc -Q -q -1 --resample 44100 -o "$out/snd$id.ogg" "$work/fx$id.wav"
  echo "snd$id ($mood): $(soxi -D "$out/snd$id.ogg") s, $(stat -c %s "$out/snd$id.ogg") bytes"
done

# name text: the prompts say what their confirmation asks.
prompts=(
  "WarnDeleteImg|Vil du slette billedet?"
  "WarnClearProject|Vil du slette filmen og starte forfra?"
  "WarnNewSndrecord|Vil du optage en ny lyd, og slette den du har lavet?"
  "WarnNewSndrecordFirsttime|Vil du optage en ny lyd?"
)
for line in "${prompts[@]}"; do
  name="${line%%|*}"
  text="${line#*|}"
  espeak-ng -v da -s 150 -p 55 -w "$work/$name.raw.wav" "$text"
  sox "$work/$name.raw.wav" -r 44100 -c 1 "$work/$name.wav" silence 1 0.02 0.5% reverse silence 1 0.02 0.5% reverse \
    gain -n -2 pad 0.05 0.1
  oggenc -Q -q 0 -o "$out/$name.ogg" "$work/$name.wav"
  echo "$name: $(soxi -D "$out/$name.ogg") s, $(stat -c %s "$out/$name.ogg") bytes"
done
du -ch "$out"/*.ogg | tail -1
