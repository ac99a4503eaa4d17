#!/usr/bin/env bash
# Animated GIF quality: the "Best" animation of framory-convert against the
# ffmpeg command's two-pass palettegen/paletteuse on the same 100 pictures of
# a 320x240 clip with real-looking motion (a zooming Mandelbrot set, many
# smooth gradients, which is hard on a 256-colour palette).
#
# Prints, for each GIF, its mean PSNR (RGB, against the source pictures) and
# its size, and whether Best meets the bar: PSNR at least ffmpeg's at no more
# than 1.2 times its size. Exit status 0 when the bar is met, 1 when not.
#
# usage: bench/convert/gif-quality.sh [BUILD_DIR] [WORK_DIR]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-${FRAMORY_BUILD_DIR:-$here/../../build}}
work=${2:-$(mktemp -d)}
convert_bin=$build/bin/framory-convert
[[ -x $convert_bin ]] || { echo "gif-quality: $convert_bin not built" >&2; exit 2; }
mkdir -p "$work"

ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# 6 s at 25 frames per second, stored losslessly so the source pictures are
# exactly the frames the program decodes; the first 4 s give 100 pictures.
clip=$work/motion320x240.avi
[[ -s $clip ]] || ff -f lavfi -i "mandelbrot=size=320x240:rate=25:start_scale=2:end_scale=0.05:end_pts=150" \
    -t 6 -pix_fmt bgr24 -c:v rawvideo -f avi "$clip"
source=$work/source.nut
ff -i "$clip" -frames:v 100 -c:v rawvideo -f nut "$source"

# Best, 40 ms a frame, 25 per second
rm -rf "$work/best"; mkdir -p "$work/best"
"$convert_bin" "$clip" "$work/best" --start 0 --end 4 --ips 25 --format animgif --gif best --delay 40 | tail -1
best=$work/best/motion320x240.gif

# the ffmpeg command's best-known two-pass way
ref=$work/ffmpeg.gif
ff -i "$source" -vf palettegen "$work/palette.png"
ff -i "$source" -i "$work/palette.png" -lavfi paletteuse "$ref"

# mean PSNR over all frames, frames paired in order
psnr() {
    ffmpeg -nostdin -hide_banner -i "$1" -i "$source" -lavfi \
        "[0:v]format=rgb24,setpts=N/(25*TB)[a];[1:v]format=rgb24,setpts=N/(25*TB)[b];[a][b]psnr" -fps_mode passthrough -f null - 2>&1 |
        sed -n 's/.*PSNR r:.* average:\([0-9.inf]*\).*/\1/p' | tail -1
}
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }

best_psnr=$(psnr "$best"); ref_psnr=$(psnr "$ref")
best_size=$(stat -c %s "$best"); ref_size=$(stat -c %s "$ref")
printf '%-8s frames %3s  PSNR %6s dB  size %8d bytes\n' Best "$(frames "$best")" "$best_psnr" "$best_size"
printf '%-8s frames %3s  PSNR %6s dB  size %8d bytes\n' ffmpeg "$(frames "$ref")" "$ref_psnr" "$ref_size"
awk -v bp="$best_psnr" -v rp="$ref_psnr" -v bs="$best_size" -v rs="$ref_size" 'BEGIN {
    printf "PSNR difference %+.2f dB, size ratio %.3f\n", bp - rp, bs / rs
    ok = (bp >= rp && bs <= 1.2 * rs)
    print ok ? "bar met" : "bar missed"
    exit ok ? 0 : 1
}'
