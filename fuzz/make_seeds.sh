#!/usr/bin/env bash
# Makes the fuzzer's seed corpus into $1: tiny videos (a few KB each) of many
# containers and codecs, made with the ffmpeg command. Nothing of it is
# committed; files already there are kept.
set -euo pipefail
out=${1:?usage: make_seeds.sh DIR}
mkdir -p "$out"
cd "$out"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }
# Five frames of 32x24 test pattern at 5 fps; one second of quiet tone.
src=(-f lavfi -i "testsrc2=size=32x24:rate=5:duration=1")
tone=(-f lavfi -i "sine=frequency=440:sample_rate=8000:duration=1")

# seed NAME ffmpeg-arguments...: the output goes to NAME; a codec or muxer
# this ffmpeg lacks only skips that seed.
seed() {
    local name=$1
    shift
    [ -s "$name" ] && return 0
    if ! ff "$@" "$name.tmp"; then
        echo "make_seeds: skipped $name" >&2
        rm -f "$name.tmp"
        return 0
    fi
    mv -f "$name.tmp" "$name"
}

seed mpeg4.avi      "${src[@]}" -c:v mpeg4 -q:v 10 -g 3 -f avi
seed h264.mp4       "${src[@]}" "${tone[@]}" -c:v libx264 -preset ultrafast -crf 40 -c:a aac -b:a 8k -shortest -f mp4
seed h264.mkv       "${src[@]}" -c:v libx264 -preset ultrafast -crf 40 -bf 2 -f matroska
seed vp8.webm       "${src[@]}" -c:v libvpx -b:v 20k -deadline realtime -f webm
seed vp9.webm       "${src[@]}" -c:v libvpx-vp9 -b:v 20k -deadline realtime -cpu-used 8 -f webm
seed mpeg1.mpg      -f lavfi -i "testsrc2=size=32x24:rate=25:duration=0.2" -c:v mpeg1video -q:v 10 -f mpeg
seed mpeg2.vob      "${src[@]}" "${tone[@]}" -c:v mpeg2video -q:v 10 -c:a mp2 -b:a 32k -shortest -f vob
seed mpeg2.ts       "${src[@]}" -c:v mpeg2video -q:v 10 -f mpegts
seed wmv2.asf       "${src[@]}" -c:v wmv2 -q:v 10 -f asf
seed msmpeg4.wmv    "${src[@]}" -c:v msmpeg4v3 -q:v 10 -f asf
seed rv10.rm        -f lavfi -i "testsrc2=size=32x32:rate=5:duration=1" -c:v rv10 -q:v 10 -f rm
seed h263.3gp       -f lavfi -i "testsrc2=size=128x96:rate=5:duration=1" -c:v h263 -q:v 20 -f 3gp
seed mjpeg.mov      "${src[@]}" -c:v mjpeg -q:v 20 -f mov
seed flv1.flv       "${src[@]}" -c:v flv1 -q:v 10 -f flv
seed anim.gif       "${src[@]}" -f gif
seed still.png      "${src[@]}" -frames:v 1 -c:v png -f image2
seed still.jpg      "${src[@]}" -frames:v 1 -c:v mjpeg -f image2
seed raw.y4m        -f lavfi -i "testsrc2=size=16x12:rate=5:duration=0.6" -pix_fmt yuv420p -f yuv4mpegpipe
seed bgr24.nut      -f lavfi -i "testsrc2=size=16x12:rate=5:duration=0.6" -c:v rawvideo -pix_fmt bgr24 -f nut
seed ffv1.mkv       "${src[@]}" -c:v ffv1 -f matroska
seed huffyuv.avi    -f lavfi -i "testsrc2=size=16x12:rate=5:duration=0.6" -c:v huffyuv -f avi
seed theora.ogv     "${src[@]}" -c:v libtheora -q:v 1 -f ogg
seed mpeg4.m4v      "${src[@]}" -c:v mpeg4 -q:v 10 -f m4v
seed h264.h264      "${src[@]}" -c:v libx264 -preset ultrafast -crf 40 -f h264
seed odd.mov        -f lavfi -i "testsrc2=size=17x13:rate=5:duration=1" -c:v qtrle -f mov
seed msvideo1.avi   -f lavfi -i "testsrc2=size=16x12:rate=5:duration=0.6" -c:v msvideo1 -f avi
seed cinepak.avi    -f lavfi -i "testsrc2=size=16x12:rate=5:duration=0.6" -c:v cinepak -f avi
seed png.apng       "${src[@]}" -f apng
seed svq1.mov       "${src[@]}" -c:v svq1 -f mov

# Seeds larger than a few KB make every mutation slow; drop them.
find . -maxdepth 1 -type f -size +24k -print -delete | sed 's/^/make_seeds: too large, dropped /' >&2 || true
echo "seeds ready in $out: $(ls | wc -l) files"
