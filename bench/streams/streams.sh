#!/usr/bin/env bash
# Streams per machine: N processes of the compositing benchmark's scene at 1920x1080 (every layer
# shown, input frames from a ring larger than the last-level cache) at once, each pinned to a core
# of its own, for N = 1, 2, 4 ... up to the core count (and the core count itself). Reports the
# total frames per second, the efficiency against N times one process, and beside it N processes
# of one memcpy of a frame from and to main memory: the machine's copy bandwidth under the same
# load, and how many frames per second it allows for the bytes one frame moves (read once, written
# once). 1080p50 streams = total frames per second / 50.
#
# Usage: bench/streams/streams.sh [COMPOSITE_BENCH]
#        (default build/release/bench/composite/composite_bench; CORES=N caps the core count,
#         MIN_TIME=seconds per measurement, default 3, CASE=AllLayers or another case name)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bench="${1:-$root/build/release/bench/composite/composite_bench}"
cores="${CORES:-$(nproc)}"
min_time="${MIN_TIME:-3}"
scene="${CASE:-AllLayers}"
size=1920x1080
[ -x "$bench" ] || { echo "streams: no benchmark at $bench (build the release preset)" >&2; exit 1; }
case "$cores$min_time" in *[!0-9.]*) echo "streams: CORES and MIN_TIME are numbers" >&2; exit 1;; esac
case "$scene" in *[!A-Za-z]*) echo "streams: CASE is a case name such as AllLayers" >&2; exit 1;; esac

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs benchmark $1 in $2 processes at once, pinned to cores 0..$2-1; prints each one's time per
# iteration in microseconds, one a line.
run() {
    local filter="$1" n="$2" i
    local pids=()
    for ((i = 0; i < n; i++)); do
        taskset -c "$i" "$bench" --benchmark_filter="^$filter/" --benchmark_min_time="$min_time" \
            --benchmark_out="$work/$i.json" --benchmark_out_format=json >/dev/null 2>&1 &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid"; done
    for ((i = 0; i < n; i++)); do
        python3 -c '
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if "error_message" not in b]
if not runs: sys.exit("streams: the benchmark reported no time")
b = runs[0]
scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
print(b["real_time"] * scale)' "$work/$i.json"
    done
}

counts=()
for ((n = 1; n < cores; n *= 2)); do counts+=("$n"); done
counts+=("$cores")

frame_bytes=$((1920 * 1080 * 2))
echo "streams of the $scene scene at $size on $(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'))"
printf '%4s %12s %12s %10s %14s %16s %14s\n' N "fps total" "fps/process" efficiency "1080p50 strms" "copy GB/s total" "copy-bound fps"
single=""
for n in "${counts[@]}"; do
    times=$(run "$scene/$size" "$n")
    copies=$(run "Memcpy/$size" "$n")
    read -r total per <<<"$(awk '{ fps += 1e6 / $1 } END { printf "%.1f %.1f", fps, fps / NR }' <<<"$times")"
    [ -n "$single" ] || single="$per"
    # One memcpy reads and writes the frame: 2 * bytes per copy.
    read -r bandwidth bound <<<"$(awk -v b="$frame_bytes" '{ bw += 2 * b / $1 / 1e3 } END { printf "%.1f %.0f", bw, bw * 1e9 / (2 * b) }' <<<"$copies")"
    awk -v n="$n" -v t="$total" -v p="$per" -v s="$single" -v bw="$bandwidth" -v bd="$bound" \
        'BEGIN { printf "%4d %12.0f %12.0f %10.2f %14.1f %16s %14s\n", n, t, p, t / (n * s), t / 50, bw, bd }'
done
