#!/usr/bin/env bash
# Builds the upload harness with clang (address + undefined sanitizers, every finding fatal)
# and runs it for a bounded time on a corpus seeded with valid bodies.
# Usage: run-upload-fuzz.sh SOURCE_DIR WORK_DIR SECONDS. Exit 77 (skipped) without clang/libFuzzer.
set -euo pipefail
src="$1"
work="$2"
seconds="${3:-20}"
cxx="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$cxx" ] || ! pkg-config --exists cpp-httplib; then
  echo "upload fuzz: clang++ or cpp-httplib missing, skipped"
  exit 77
fi
mkdir -p "$work/corpus"
server="$src/server/src"
# shellcheck disable=SC2046
if ! "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -I"$server/core" -I"$server/http" -I"$server/media" \
  $(pkg-config --cflags cpp-httplib) "$src/server/fuzz/UploadFuzz.cpp" "$server/media/MediaCheck.cpp" \
  "$server/core/InputRules.cpp" "$server/http/FormBody.cpp" "$server/http/TrustedProxies.cpp" $(pkg-config --libs cpp-httplib) -o "$work/upload_fuzz" \
  2>"$work/build.log"; then
  if grep -q "libclang_rt.fuzzer" "$work/build.log"; then
    echo "upload fuzz: libFuzzer runtime missing, skipped"
    exit 77
  fi
  cat "$work/build.log"
  exit 1
fi

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
{ printf 'RIFF'; le32 44; printf 'WAVEfmt '; le32 16; printf '\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00';
  printf 'data'; le32 8; printf '\x01\x00\xff\xff\x00\x80\xff\x7f'; } >"$work/corpus/plain.wav"
{ printf '\xff\xd8\xff\xe0'; head -c 80 /dev/zero; printf '\xff\xd9'; } >"$work/corpus/tiny.jpg"
printf 'action=apptmp_imagesave&folder=0123456789abcdef0123456789abcdef&imgNum=12' >"$work/corpus/form.txt"
printf 'name=%%C3%%85se+B%%C3%%B8&password=a%%20b&timeline=%%7B%%22img%%22%%3A%%5B%%5D%%7D&x' >"$work/corpus/escaped.txt"
printf '198.51.100.1, [2001:db8::5]:443, 10.1.2.3:5000, 10.0.0.2\n::ffff:10.1.2.3' >"$work/corpus/forwarded.txt"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
"$work/upload_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$work/" "$work/corpus"
echo "upload fuzz: no crash and no sanitizer report in ${seconds} s"
