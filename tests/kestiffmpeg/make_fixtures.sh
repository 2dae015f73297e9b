#!/usr/bin/env bash
# make_fixtures.sh DIR: writes the sample media the KestiFFmpeg tests, the module tests and the
# benchmark probe. Every file is generated, small and made in seconds.
set -euo pipefail
dir=$1
mkdir -p "$dir"
cd "$dir"

ff() { ffmpeg -nostdin -v error -y "$@"; }
x264() { echo -c:v libx264 -preset superfast -sc_threshold 0 -pix_fmt yuv420p; }

# 95.9 s with a key frame every 5 s: the middle is 47 s, whose key frame is at 45 s.
ff -f lavfi -i testsrc2=size=1920x1080:rate=10:duration=95.9 \
   -f lavfi -i sine=frequency=440:sample_rate=44100:duration=95.9 \
   $(x264) -b:v 100k -g 50 -c:a aac -b:a 24k -movflags +faststart land1080.mp4

ff -f lavfi -i testsrc2=size=1080x1920:rate=10:duration=1 $(x264) -b:v 200k -g 10 portrait.mp4

# Red for the first second, then green; key frames every 2 s. A thumbnail from the middle is
# green, one from the start is red. The moov atom stays at the end (no faststart).
colours="color=c=red:size=320x240:rate=10:duration=1[a];color=c=lime:size=320x240:rate=10:duration=7[b];[a][b]concat=n=2:v=1:a=0"
ff -filter_complex "$colours" $(x264) -g 20 small.mp4
ff -filter_complex "$colours" $(x264) -g 20 -f h264 raw.h264
ff -filter_complex "$colours" $(x264) -g 20 -f matroska pipe:1 >piped.mkv

# x264 holds both frames in its look-ahead: the decoder gives them only when drained.
ff -f lavfi -i testsrc2=size=320x240:rate=10 -frames:v 2 $(x264) twoframes.mp4

# 24 x 20 at width 480 is 399 high in single precision and 400 in exact arithmetic.
ff -f lavfi -i testsrc2=size=24x20:rate=10:duration=1 $(x264) -g 10 tiny.mp4

ff -f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -c:a aac -b:a 24k audio.m4a

: >empty.mp4
printf 'This is plain text, not a video.\n' >notavideo.mp4
# The first third of a faststart file: the index survives, the middle's frames do not.
head -c $(( $(stat -c %s land1080.mp4) / 3 )) land1080.mp4 >truncated.mp4
# Half of a file whose index is at the end: no index at all.
head -c $(( $(stat -c %s small.mp4) / 2 )) small.mp4 >truncated_index.mp4
