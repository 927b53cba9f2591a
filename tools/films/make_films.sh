#!/usr/bin/env bash
# Makes VIDORA's own tutorial films for the inspiration page: short Danish title cards and a
# simple stop-motion animation each, a thumbnail per film and the manifest the server reads.
#
#   tools/films/make_films.sh [OUT]     (OUT defaults to server/content)
#
# Needs only ffmpeg (with libx264, drawtext) and the DejaVu fonts; no network. The outputs are
# committed, so a build never has to run this; run it again after changing a film below.
set -euo pipefail
cd "$(dirname "$0")/../.."
out="${1:-server/content}"
font="${VIDORA_FILM_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}"
[ -r "$font" ] || { echo "make_films: font $font missing (package fonts-dejavu-core)"; exit 1; }
command -v ffmpeg >/dev/null || { echo "make_films: ffmpeg missing"; exit 1; }

mkdir -p "$out/films" "$out/thumbs"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

W=640 H=360 FPS=12 SECONDS_TOTAL=9 TITLE_END=3

# film SLUG "TITLE" "CAPTION" ANIMATION_FILTER COLOUR
# The animation filter works on the stream [bg] and a figure [fig] and ends in [anim]; positions
# jump six times a second, the way a stop-motion film moves.
film() {
  local slug="$1" title="$2" caption="$3" animation="$4" colour="$5"
  printf '%s' "$title" >"$work/$slug.title"
  printf '%s' "$caption" >"$work/$slug.caption"
  local step="floor((t-$TITLE_END)*6)/6"
  local filter="color=c=0x1d2b3a:s=${W}x${H}:r=$FPS:d=$SECONDS_TOTAL[bg];
color=c=$colour:s=60x60:r=$FPS:d=$SECONDS_TOTAL[fig];
${animation//STEP/$step}
[anim]drawtext=fontfile=$font:textfile=$work/$slug.title:fontsize=40:fontcolor=white:x=(w-text_w)/2:y=(h-text_h)/2-20:enable='lt(t,$TITLE_END)',
drawtext=fontfile=$font:text=VIDORA:fontsize=20:fontcolor=0xffd23f:x=(w-text_w)/2:y=(h/2)+40:enable='lt(t,$TITLE_END)',
drawtext=fontfile=$font:textfile=$work/$slug.caption:fontsize=22:fontcolor=white:x=(w-text_w)/2:y=h-50:enable='gte(t,$TITLE_END)',
format=yuv420p[v]"
  ffmpeg -hide_banner -loglevel error -y -filter_complex "$filter" \
    -f lavfi -i "anullsrc=r=44100:cl=mono" -map "[v]" -map 0:a -t "$SECONDS_TOTAL" \
    -c:v libx264 -preset veryslow -crf 30 -pix_fmt yuv420p -r "$FPS" \
    -c:a aac -b:a 24k -movflags +faststart "$out/films/$slug.mp4"
  ffmpeg -hide_banner -loglevel error -y -ss 5 -i "$out/films/$slug.mp4" -frames:v 1 \
    -vf scale=160:90 -q:v 5 "$out/thumbs/$slug.jpg"
  echo "make_films: $out/films/$slug.mp4 ($(stat -c %s "$out/films/$slug.mp4") bytes)"
}

# A ball rolls across the floor in small jumps.
film stopmotion "Hvad er stop motion?" "Flyt lidt – tag et billede – flyt igen" \
  "[bg][fig]overlay=x='if(gte(t,$TITLE_END),40+STEP*90,-100)':y=220[anim];" 0xffd23f
# Bricks pile up one by one: building a studio.
film studie "Byg dit eget studie" "Kamera fast, lys fra siden, baggrund bag" \
  "[fig]split=3[f1][f2][f3];[bg][f1]overlay=x=290:y=240:enable='gte(t,$TITLE_END+0.5)'[b1];
[b1][f2]overlay=x=290:y=175:enable='gte(t,$TITLE_END+2)'[b2];
[b2][f3]overlay=x=290:y=110:enable='gte(t,$TITLE_END+3.5)'[anim];" 0xe4572e
# A figure is there, and then it is not: stop, take it away, go on.
film forsvind "Trick: Forsvind!" "Stop – fjern figuren – optag videre" \
  "[bg][fig]overlay=x=290:y=200:enable='lt(t,$TITLE_END+3)'[anim];" 0x76b041
# A figure flies in an arc, held up by nothing but patience.
film flyvetur "Trick: Flyvetur" "Løft figuren lidt højere for hvert billede" \
  "[bg][fig]overlay=x='if(gte(t,$TITLE_END),40+STEP*90,-100)':y='230-sin(STEP*0.55)*150'[anim];" 0x17bebb
# Two children (boxes) slide towards each other: pixilation.
film pixilation "Leg: Pixilation" "Børnene er figurerne – ét hop pr. billede" \
  "[fig]split=2[f1][f2];[bg][f1]overlay=x='if(gte(t,$TITLE_END),40+STEP*40,-100)':y=200[b1];
[b1][f2]overlay=x='if(gte(t,$TITLE_END),540-STEP*40,-100)':y=200[anim];" 0xff8c42
# A figure hops around the frame: the whole group takes turns moving it.
film stafet "Leg: Animationsstafet" "Hver i gruppen flytter figuren én gang" \
  "[bg][fig]overlay=x='if(gte(t,$TITLE_END),100+mod(STEP*6,4)*120,-100)':y='80+mod(floor(STEP*6/4),3)*80'[anim];" 0xb388eb

cat >"$out/manifest.json" <<'JSON'
{"films":[
{"ID":1,"category":"inspiration_category_1","title":"Hvad er stop motion?","text":"Stop motion er mange små ryk, optaget billede for billede. Se hvordan en bold kommer til at trille helt af sig selv.","thumb":"thumbs/stopmotion.jpg","nativeURL":"films/stopmotion.mp4","nonNativeURL":"films/stopmotion.mp4","infoURL":""},
{"ID":2,"category":"inspiration_category_1","title":"Byg dit eget studie","text":"Sæt kameraet fast, lys fra siden og en rolig baggrund: så er studiet klar til de første figurer.","thumb":"thumbs/studie.jpg","nativeURL":"films/studie.mp4","nonNativeURL":"films/studie.mp4","infoURL":""},
{"ID":3,"category":"inspiration_category_2","title":"Trick: Forsvind!","text":"Stop optagelsen, fjern figuren og optag videre. Så er den væk som ved et trylleslag.","thumb":"thumbs/forsvind.jpg","nativeURL":"films/forsvind.mp4","nonNativeURL":"films/forsvind.mp4","infoURL":""},
{"ID":4,"category":"inspiration_category_2","title":"Trick: Flyvetur","text":"Løft figuren lidt højere for hvert billede, så flyver den hen over scenen.","thumb":"thumbs/flyvetur.jpg","nativeURL":"films/flyvetur.mp4","nonNativeURL":"films/flyvetur.mp4","infoURL":""},
{"ID":5,"category":"inspiration_category_3","title":"Leg: Pixilation","text":"I pixilation er børnene selv figurerne. Ét lille hop pr. billede, og de glider hen over gulvet.","thumb":"thumbs/pixilation.jpg","nativeURL":"films/pixilation.mp4","nonNativeURL":"films/pixilation.mp4","infoURL":"/_filmbrowser/guides/pixilation.html"},
{"ID":6,"category":"inspiration_category_3","title":"Leg: Animationsstafet","text":"Gruppen skiftes til at flytte figuren. Hver flytter én gang, tager et billede og giver videre.","thumb":"thumbs/stafet.jpg","nativeURL":"films/stafet.mp4","nonNativeURL":"films/stafet.mp4","infoURL":"/_filmbrowser/guides/stafet.html"}
]}
JSON
echo "make_films: manifest written to $out/manifest.json"
