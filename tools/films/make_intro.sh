#!/usr/bin/env bash
# Makes VIDORA's intro film for the start page: the six letters of VIDORA hop in one by one in
# stop-motion steps, a little clay ball rolls along the floor and the film strip blinks, to a
# short plucked tune. Everything is drawn and synthesized here; no outside footage or samples.
#
#   tools/films/make_intro.sh [OUT]     (OUT defaults to assets/video)
#
# Writes intro.mp4 and intro.f4v (the same film in an F4V container), 1024 x 576, H.264 + AAC.
# Needs ffmpeg (libx264, drawtext), sox and the DejaVu fonts. The outputs are committed.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="${1:-assets/video}"
font="${VIDORA_FILM_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}"
[ -r "$font" ] || { echo "make_intro: font $font missing (package fonts-dejavu-core)"; exit 1; }
command -v ffmpeg >/dev/null || { echo "make_intro: ffmpeg missing"; exit 1; }
command -v sox >/dev/null || { echo "make_intro: sox missing"; exit 1; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

W=1024 H=576 FPS=12 SECONDS_TOTAL=6

# The tune: plucked notes, two bars of a happy C major figure over a soft bass.
notes=(C5 E5 G5 E5 C5 G4 A4 C5 D5 F5 A5 F5 E5 C5 G4 C5 E5 G5 C6 C6)
chain=()
for n in "${notes[@]}"; do chain+=(synth 0.3 pluck "$n" fade 0 0.3 0.2 :); done
unset 'chain[${#chain[@]}-1]'
sox -n -r 44100 -c 1 "$work/melody.wav" "${chain[@]}"
sox -n -r 44100 -c 1 "$work/bass.wav" synth 1.5 sine C3 fade 0 1.5 0.5 : synth 1.5 sine F2 fade 0 1.5 0.5 : \
  synth 1.5 sine G2 fade 0 1.5 0.5 : synth 1.5 sine C3 fade 0 1.5 1.0
sox -m -v 0.7 "$work/melody.wav" -v 0.5 "$work/bass.wav" -c 2 "$work/tune.wav" trim 0 "$SECONDS_TOTAL" \
  fade 0 "$SECONDS_TOTAL" 0.6 gain -n -3

# Letter i hops in at 0.4 + 0.45 i seconds, falling in three steps onto its place.
letters=(V I D O R A)
colours=(0xFF7A3D 0xFFC93C 0x35B36B 0x2E86DE 0x7B5EA7 0xF25F8E)
draw=""
for i in 0 1 2 3 4 5; do
  start=$(echo "0.4 + 0.45 * $i" | bc -l)
  x="$((232 + i * 96 + 48))-text_w/2"
  step="floor((t-$start)*6)"
  y="if(lt($step,3),120+$step*50,270-if(eq(mod(floor(t*3)+$i,4),0),12,0))"
  draw+="drawtext=fontfile=$font:text=${letters[$i]}:fontsize=120:fontcolor=${colours[$i]}:borderw=8:bordercolor=white:x='$x':y='$y':enable='gte(t,$start)',"
done
holes=""
for i in $(seq 0 19); do holes+="drawbox=x=$((52 + i * 47)):y=48:w=24:h=24:color=0xFFF6D8:t=fill,"; done
# The ball rolls in steps of 24 pixels, six a second; a light spot on the film strip runs along.
filter="color=c=0x8FD3F4:s=${W}x${H}:r=$FPS:d=$SECONDS_TOTAL,
drawbox=x=0:y=430:w=$W:h=146:color=0x6CC46C:t=fill,
drawbox=x=0:y=426:w=$W:h=8:color=0x4E9A4E:t=fill,
drawbox=x=40:y=40:w=944:h=40:color=0x2B2D42:t=fill,
${holes}
format=yuv420p[ground];
color=c=0xE4572E:s=50x50:r=$FPS:d=$SECONDS_TOTAL,drawbox=x=10:y=10:w=12:h=12:color=white:t=fill[ball];
color=c=0xFFC93C:s=24x24:r=$FPS:d=$SECONDS_TOTAL[spot];
[ground][ball]overlay=x='60+floor(t*6)*24':y=378[rolled];
[rolled][spot]overlay=x='52+mod(floor(t*6),20)*47':y=48,
${draw}
drawtext=fontfile=$font:text='Lav din egen film!':fontsize=44:fontcolor=0x2B2D42:x=(w-text_w)/2:y=470:enable='gte(t,3.6)',
format=yuv420p[v]"
ffmpeg -hide_banner -loglevel error -y -i "$work/tune.wav" -filter_complex "$filter" -map "[v]" -map 0:a \
  -t "$SECONDS_TOTAL" -c:v libx264 -preset veryslow -crf 28 -pix_fmt yuv420p -r "$FPS" \
  -c:a aac -b:a 64k -ar 44100 -movflags +faststart "$out/intro.mp4"
ffmpeg -hide_banner -loglevel error -y -i "$out/intro.mp4" -c copy -f f4v "$out/intro.f4v"
for f in intro.mp4 intro.f4v; do echo "make_intro: $out/$f ($(stat -c %s "$out/$f") bytes)"; done
