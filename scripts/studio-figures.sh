#!/usr/bin/env bash
# The studio's four speed and memory figures, each the median of RUNS runs (3 unless given) of its
# benchmark program on the release build, with the machine's load before and after:
#   capture   the UI thread's work of one capture against two bare TurboJPEG encodes (bench_capture)
#   replay    peak resident memory and missed ticks of a 90 s replay (bench_replay, 90 s a run)
#   start-up  from the exec of the studio to its first drawn start page, logo included (bench_startup)
#   entry     the first entry into the studio after "LAV NY FILM", span by span (bench_entry)
# Usage: scripts/studio-figures.sh [RUNS]   (the JSON of every run stays in build/figures/)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
VIDORA_PRESET=release VIDORA_TARGETS="bench_capture bench_replay bench_startup bench_entry" ./scripts/build.sh >/dev/null
. scripts/env.sh
out="$(pwd)/build/figures"
rm -rf "$out"
mkdir -p "$out"

echo "load before: $(uptime)"
for run in $(seq 1 "$runs"); do
  "$VIDORA_BUILD_DIR/bench/bench_capture" --benchmark_filter='^BM_(Capture|TwoBareTurboJpegEncodes)/' \
    --benchmark_out="$out/capture-$run.json" --benchmark_out_format=json >/dev/null 2>"$out/capture-$run.log"
  "$VIDORA_BUILD_DIR/bench/bench_replay" \
    --benchmark_out="$out/replay-$run.json" --benchmark_out_format=json >/dev/null 2>"$out/replay-$run.log"
  "$VIDORA_BUILD_DIR/bench/bench_startup" \
    --benchmark_out="$out/startup-$run.json" --benchmark_out_format=json >/dev/null 2>"$out/startup-$run.log"
  # One process a run: the entry is the first one of a freshly started studio.
  "$VIDORA_BUILD_DIR/bench/bench_entry" \
    --benchmark_out="$out/entry-$run.json" --benchmark_out_format=json >/dev/null 2>"$out/entry-$run.log"
  echo "run $run of $runs done: $(uptime)"
done
echo "load after: $(uptime)"

python3 - "$out" "$runs" <<'EOF'
import json, statistics, sys

out, runs = sys.argv[1], int(sys.argv[2])

def benchmarks(kind, run):
    with open(f"{out}/{kind}-{run}.json") as f:
        entries = json.load(f)["benchmarks"]
    for e in entries:
        if e.get("error_occurred"):
            sys.exit(f"{kind} run {run}: {e.get('error_message')}")
    return entries

def find(entries, prefix):
    for e in entries:
        if e["name"].startswith(prefix):
            return e
    sys.exit(f"no result for {prefix}")

def median(values):
    return statistics.median(values)

def spread(values, fmt):
    return f"{fmt.format(median(values))} (runs: {', '.join(fmt.format(v) for v in values)})"

# Wall time is the figure; on a loaded machine it carries the waits for a core, so the ratio of
# CPU times (the process's, the storage worker's share of the timed span included) is beside it.
capture, encodes, ratio, cpu_ratio = [], [], [], []
for run in range(1, runs + 1):
    entries = benchmarks("capture", run)
    c = find(entries, "BM_Capture/")
    e = find(entries, "BM_TwoBareTurboJpegEncodes/")
    capture.append(c["real_time"]); encodes.append(e["real_time"])
    ratio.append(c["real_time"] / e["real_time"]); cpu_ratio.append(c["cpu_time"] / e["cpu_time"])
print("capture UI thread:    ", spread(ratio, "{:.2f}x"), "two bare encodes;",
      f"capture {median(capture):.2f} ms, encodes {median(encodes):.2f} ms;",
      f"CPU-time ratio {median(cpu_ratio):.2f}x")

peak, ticks_rss, missed, gap = [], [], [], []
for run in range(1, runs + 1):
    r = find(benchmarks("replay", run), "BM_Replay1080FramesAt12")
    peak.append(r["peak_rss_MB"]); ticks_rss.append(r["max_tick_rss_MB"])
    missed.append(r["missed_ticks"]); gap.append(r["max_tick_gap_ms"])
print("replay peak memory:   ", spread(peak, "{:.0f} MB"), "VmHWM;",
      f"missed ticks {spread(missed, '{:.0f}')}; largest tick gap {median(gap):.0f} ms")

start, frames = [], []
for run in range(1, runs + 1):
    s = find(benchmarks("startup", run), "BM_StartToStartPage")
    start.append(s["ms"] / 1000); frames.append(s["display_frames"])
print("start-up:             ", spread(start, "{:.2f} s"),
      f"to the drawn start page, logo included ({median(frames):.0f} display frames)")

spans = [("a_create", "tap on OK: dialog closed, film made and written durably, selected"),
         ("b_setup", "set-up pause (3 display frames) and project set-up"),
         ("c_intro", "page step 1 (12 display frames), start page closed (its film stopped)"),
         ("d_steps", "page steps 2 and 3 (2 x 12 display frames), tips page closed"),
         ("e_camera", "camera opened and started (test pattern)"),
         ("f_studio", "menu, strip and background shown, wait overlay hidden"),
         ("g_draw", "first studio frame with the live picture drawn")]
entries = [find(benchmarks("entry", run), "BM_FirstEntryIntoStudio") for run in range(1, runs + 1)]
print("first entry (studio): ", spread([e["entry_ms"] / 1000 for e in entries], "{:.2f} s"),
      "from OK to the first drawn studio frame; where the time goes (medians, ms):")
print(f"    {'span':<10} {'wall':>7} {'busy':>7} {'draw':>7}  what")
for key, what in spans:
    wall = median([e[key + "_ms"] for e in entries])
    busy = median([e[key + "_busy_ms"] for e in entries])
    draw = median([e[key + "_draw_ms"] for e in entries])
    print(f"    {key:<10} {wall:7.1f} {busy:7.1f} {draw:7.1f}  {what}")
print(f"    longest single UI-thread event {median([e['longest_handler_ms'] for e in entries]):.0f} ms;"
      f" the menu's glide in after it {median([e['menu_glide_ms'] for e in entries]):.0f} ms")
EOF
