#!/usr/bin/env bash
# Builds the WAV parser's libFuzzer harness with clang (address + undefined sanitizers, every
# finding fatal) and runs it for a bounded time on a corpus seeded with a few valid files.
# Usage: run-wave-fuzz.sh SOURCE_DIR WORK_DIR SECONDS. Exit 77 (skipped) without clang/libFuzzer.
set -euo pipefail
src="$1"
work="$2"
seconds="${3:-25}"
cxx="$(command -v clang++ || command -v clang++-14 || true)"
if [ -z "$cxx" ] || ! pkg-config --exists Qt6Core; then
  echo "wave fuzz: clang++ or Qt6Core missing, skipped"
  exit 77
fi
mkdir -p "$work/corpus"

# shellcheck disable=SC2046
"$cxx" -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$src/src" $(pkg-config --cflags Qt6Core) \
  "$src/tests/fuzz/WaveFuzz.cpp" "$src/src/model/Wave.cpp" \
  $(pkg-config --libs Qt6Core) -o "$work/wave_fuzz"

# Seeds: a plain file, bare chunks, a LIST chunk and an odd-sized chunk before the data.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
fmt() { printf 'fmt '; le32 16; printf '\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00'; }
data() { printf 'data'; le32 8; printf '\x01\x00\xff\xff\x00\x80\xff\x7f'; }
{ printf 'RIFF'; le32 44; printf 'WAVE'; fmt; data; } >"$work/corpus/plain.wav"
{ fmt; data; } >"$work/corpus/bare.wav"
{ printf 'RIFF'; le32 64; printf 'WAVE'; fmt; printf 'LIST'; le32 12; printf 'INFOINAM'; le32 0; data; } >"$work/corpus/list.wav"
{ printf 'RIFF'; le32 56; printf 'WAVEjunk'; le32 3; printf 'abc\x00'; fmt; data; } >"$work/corpus/odd.wav"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
"$work/wave_fuzz" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$work/" "$work/corpus"
echo "wave fuzz: no crash and no sanitizer report in ${seconds} s"
