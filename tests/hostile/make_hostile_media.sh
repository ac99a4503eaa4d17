#!/usr/bin/env bash
# Makes the well-formed starting points of the hostile-input tests into $1;
# the tests break them (cut, patch, delete) themselves. Tiny files, made once
# per build directory; nothing of it is committed.
#   mpeg4_32x24.avi   MPEG-4 in AVI, 32x24, 25 fps, 25 frames, a key frame every 5
#   mpeg4_160x120.avi MPEG-4 in AVI, 160x120, 25 fps, 50 frames, larger than
#                     the demuxer's read buffer
#   raw_16x12.avi     uncompressed BGR in AVI, 16x12, 25 fps, 10 frames
#   h264_faststart.mp4 H.264 in MP4 with its index in front, 32x24, 25 frames
#   raw_16x12.y4m     YUV4MPEG stream, 16x12, 25 fps, 10 frames
#   backwards.ts      MPEG-2 in a transport stream whose time stamps jump back
#   encrypted_320x240.mp4 H.264 in MP4 encrypted with CENC (AES-CTR): the
#                     demuxer reads it, no frame decodes without the key
#   png_9000x8000.mkv PNG pictures in Matroska, 9000x8000 (more pixels than the
#                     reader passes on), 3 frames of one flat colour
set -euo pipefail
out=${1:?usage: make_hostile_media.sh DIR}
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
make() {
    local name=$1
    shift
    [ -s "$name" ] && return 0
    local tmp=".tmp.$$.${name##*.}"
    ff "$@" "$tmp"
    mv -f "$tmp" "$name"
}
src() { echo "testsrc2=size=$1:rate=25:duration=$2"; }

make mpeg4_32x24.avi -f lavfi -i "$(src 32x24 1)" -c:v mpeg4 -q:v 8 -g 5 -f avi
make mpeg4_160x120.avi -f lavfi -i "$(src 160x120 2)" -c:v mpeg4 -q:v 2 -g 10 -f avi
make raw_16x12.avi -f lavfi -i "$(src 16x12 0.4)" -c:v rawvideo -pix_fmt bgr24 -f avi
make h264_faststart.mp4 -f lavfi -i "$(src 32x24 1)" -c:v libx264 -preset ultrafast -g 5 -movflags +faststart -f mp4
make encrypted_320x240.mp4 -f lavfi -i "$(src 320x240 1)" -c:v libx264 -preset ultrafast \
    -encryption_scheme cenc-aes-ctr -encryption_key 76a6c65c5ea762046bd749a2e632ccbb \
    -encryption_kid a7e61c373e219033c21091fa607bf3b8 -f mp4
make png_9000x8000.mkv -f lavfi -i "color=c=teal:size=9000x8000:rate=25:duration=0.12" -c:v png -f matroska
make raw_16x12.y4m -f lavfi -i "$(src 16x12 0.4)" -pix_fmt yuv420p -f yuv4mpegpipe
# Two transport streams joined byte for byte, as a cut recording is: the
# time stamps run from 10 s to 11 s, then jump back to 0 s.
# Test programs running side by side may make it at the same time: every
# piece has this process's own name, and only the whole file is moved in.
if [ ! -s backwards.ts ]; then
    late=".late.$$.ts" early=".early.$$.ts" joined=".tmp.$$.backwards.ts"
    ff -f lavfi -i "$(src 32x24 1)" -c:v mpeg2video -q:v 8 -g 5 -output_ts_offset 10 -f mpegts "$late"
    ff -f lavfi -i "$(src 32x24 1)" -c:v mpeg2video -q:v 8 -g 5 -f mpegts "$early"
    cat "$late" "$early" > "$joined" && rm -f "$late" "$early"
    mv -f "$joined" backwards.ts
fi
echo "hostile media ready in $out"
