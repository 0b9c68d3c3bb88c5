#!/usr/bin/env bash
# qxrun in a real pipe, against cat in its place, measured in one run so the ratios compare like
# with like on this machine at this moment.
#
#   ffmpeg (reads a Y4M clip) | qxrun -i - -o - | ffmpeg (decodes to the null sink)
#   ffmpeg (reads a Y4M clip) | cat             | ffmpeg (decodes to the null sink)
#   qxrun -i clip.y4m -o /dev/null              against   cat clip.y4m > /dev/null
#
# for 1920x1080 and 720x576, 4:2:2 and 4:2:0, 300 frames, qxrun passing frames through and with
# every layer shown (caption, ticker, both image slots, pen strokes). Each time is the best of
# REPEAT rounds (default 3) in which the five commands of a size take turns. Goals: pass-through within 1.10 of cat in the pipe, all layers within
# 1.25.
#
# Usage: bench/pipe/qxrun_pipe.sh [QXRUN]   (default build/release/tools/qxrun/qxrun)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
qxrun="${1:-$root/build/release/tools/qxrun/qxrun}"
frames="${FRAMES:-300}"
repeat="${REPEAT:-3}"
command -v ffmpeg >/dev/null || { echo "qxrun_pipe: needs ffmpeg" >&2; exit 1; }
[ -x "$qxrun" ] || { echo "qxrun_pipe: no qxrun at $qxrun (build the release preset)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Two bitmaps and a script that shows every layer from the first frame on.
ffmpeg -v error -f lavfi -i "color=c=0x1E64C8:s=96x96" -frames:v 1 -pix_fmt bgr24 "$work/logo.bmp"
ffmpeg -v error -f lavfi -i "color=c=0xE03020:s=128x128" -frames:v 1 -pix_fmt bgr24 "$work/badge.bmp"
cat >"$work/layers.qx" <<QX
SetText 2 "qxrun pipe benchmark\nevery layer shown"
SetTextFont 2 "DejaVu Sans" 32 bold charset=0 quality=antialiased
SetTextForeColor 2 white
SetTextOutlineColor 2 black
RenderText 2 true
SetText 0 "A ticker that scrolls across the whole picture while the benchmark runs"
SetTextFont 0 "DejaVu Sans" 28 bold charset=0 quality=antialiased
SetTextBackColor 0 #202040
SetTickerRepeat 0 0
RenderText 0 true
LoadImageFile 0 "$work/logo.bmp"
SetImagePosition 0 95 70
RenderImage 0 true
LoadImageFile 1 "$work/badge.bmp"
SetImageOpacity 1 128
SetImagePosition 1 100 0
RenderImage 1 true
SetPen red 0
SetPenSize 4
ShowDrawing on
PenDown 10 60
PenMove 40 80
SetPen #20E020 3
PenDown 50 60
PenMove 80 75
EraserDown 20 65
EraserMove 30 72
QX

now() { date +%s.%N; }
# Wall time of one run of the shell command line $1.
time_once() {
    local start end
    start=$(now)
    bash -c "$1" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
    end=$(now)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}
# Best wall time of each command line over `repeat` rounds; the commands take turns within a
# round, so a change in the machine's load reaches every one of them alike.
best_of() {
    local -a fastest=()
    local i t
    for _ in $(seq "$repeat"); do
        for i in "${!commands[@]}"; do
            t=$(time_once "${commands[$i]}")
            fastest[$i]=$(awk -v t="$t" -v f="${fastest[$i]:-}" 'BEGIN { print (f == "" || t < f) ? t : f }')
        done
    done
    echo "${fastest[@]}"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf '%-34s %10s %10s %7s\n' "case" "qxrun s" "cat s" "ratio"
for size in 1920x1080 720x576; do
    for chroma in 422 420; do
        clip="$work/clip-$size-$chroma.y4m"
        ffmpeg -v error -f lavfi -i "testsrc2=s=$size:r=25" -frames:v "$frames" \
            -pix_fmt "yuv${chroma}p" -f yuv4mpegpipe "$clip"
        src="ffmpeg -v error -i '$clip' -f yuv4mpegpipe -"
        sink="ffmpeg -v error -f yuv4mpegpipe -i - -f null -"
        q="'$qxrun' -q -i - -o -"
        commands=("$src | cat | $sink" "$src | $q | $sink"
            "$src | $q --script '$work/layers.qx' | $sink" "cat '$clip' > /dev/null"
            "'$qxrun' -q -i '$clip' -o /dev/null")
        read -r cat_pipe pass layers cat_file file <<<"$(best_of)"
        printf '%-34s %10.3f %10.3f %7s\n' "$size 4:2:${chroma#42} pipe, pass-through" \
            "$pass" "$cat_pipe" "$(ratio "$pass" "$cat_pipe")"
        printf '%-34s %10.3f %10.3f %7s\n' "$size 4:2:${chroma#42} pipe, all layers" \
            "$layers" "$cat_pipe" "$(ratio "$layers" "$cat_pipe")"
        printf '%-34s %10.3f %10.3f %7s\n' "$size 4:2:${chroma#42} file to /dev/null" \
            "$file" "$cat_file" "$(ratio "$file" "$cat_file")"
    done
done
