#!/usr/bin/env bash
# run_bench.sh BIN_DIR VIDEO: times a 320-wide thumbnail of VIDEO four ways in one run and prints
# each against ffmpegthumbnailer. Bounded: a warm-up and a handful of runs each.
set -euo pipefail
bin=$1
video=$2
runs=${KESTI_BENCH_RUNS:-10}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video")
middle=$(awk -v d="$duration" 'BEGIN { printf "%.3f", d / 2 }')

hyperfine --style basic --warmup 1 --runs "$runs" --export-csv "$work/times.csv" \
  -n kesti_thumb "$bin/kesti_thumb '$video' $work/kesti.jpg 320" \
  -n ffmpegthumbnailer "ffmpegthumbnailer -i '$video' -o $work/ft.jpg -s 320 -t 50%" \
  -n ffmpeg "ffmpeg -nostdin -v error -y -ss $middle -i '$video' -frames:v 1 -vf scale=320:-1 $work/ff.jpg" \
  >/dev/null

in_process=$("$bin/kesti_probe_loop" "$video" "$work/loop.jpg" 320 "$runs")

# hyperfine's CSV: command,mean,stddev,median,... in seconds.
awk -F, -v in_process="$in_process" -v video="$video" '
  NR > 1 { median[$1] = $4 * 1000 }
  END {
    base = median["ffmpegthumbnailer"]
    printf "320-wide thumbnail of %s, median ms and ratio to ffmpegthumbnailer\n", video
    printf "  %-34s %9.1f  %5.2fx\n", "in process, per call", in_process, in_process / base
    printf "  %-34s %9.1f  %5.2fx\n", "kesti_thumb, whole process", median["kesti_thumb"], median["kesti_thumb"] / base
    printf "  %-34s %9.1f  %5.2fx\n", "ffmpegthumbnailer -s 320 -t 50%", base, 1
    printf "  %-34s %9.1f  %5.2fx\n", "ffmpeg -ss middle, scale=320:-1", median["ffmpeg"], median["ffmpeg"] / base
    ratio = median["kesti_thumb"] / base
    printf "whole process vs ffmpegthumbnailer: %.2fx (goal at most 0.75x): %s\n", ratio, ratio <= 0.75 ? "met" : "NOT met"
  }' "$work/times.csv"
