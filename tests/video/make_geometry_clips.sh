#!/usr/bin/env bash
# Makes the clips of the picture-geometry tests into $1: three frames each,
# at widths the scaler's block size does not divide, and with display
# matrices that turn or mirror the pictures. Files already there are kept.
set -euo pipefail

. "$(dirname "$0")/../fixtures/clip-making.sh"
out=$1
mkdir -p "$out"
cd "$out"

src() { echo "testsrc2=size=$1:rate=25:duration=0.12"; }

# set_matrix FILE a b c d: the first track header's display matrix, its four
# turning entries as 16.16 hex words (the translation left at zero).
set_matrix() {
    local file=$1 off
    off=$(grep -obUa tkhd "$file" | head -1 | cut -d: -f1)
    printf "$(echo "$2 $3 00000000 $4 $5 00000000 00000000 00000000 40000000" |
        sed 's/\([0-9a-f][0-9a-f]\)/\\x\1/g; s/ //g')" |
        dd of="$file" bs=1 seek=$((off + 44)) conv=notrunc status=none
}

for w in 854 100 1366 1918; do
    make h264_${w}x48.mp4 eval 'ff -f lavfi -i "$(src ${w}x48)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$tmp"'
done
make h264_444_321x48.mp4 eval 'ff -f lavfi -i "$(src 322x48)" -vf format=yuv444p,crop=321:48:0:0 -c:v libx264 -preset ultrafast -pix_fmt yuv444p "$tmp"'
make ffv1_321x49.mkv eval 'ff -f lavfi -i "$(src 322x50)" -vf format=yuv444p,crop=321:49:0:0,format=yuv420p -c:v ffv1 -pix_fmt yuv420p "$tmp"'
make hevc10_854x48.mp4 eval 'ff -f lavfi -i "$(src 854x48)" -c:v libx265 -preset ultrafast -x265-params log-level=error \
    -pix_fmt yuv420p10le "$tmp"'

# Turned clips: the muxer writes the display matrix of a "rotate" tag when
# the stream is copied.
make upright_100x48.mp4 eval 'ff -f lavfi -i "$(src 100x48)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$tmp"'
for r in 90 180 270; do
    make rotate${r}_100x48.mp4 eval 'ff -i upright_100x48.mp4 -c copy -metadata:s:v:0 rotate=$r "$tmp"'
done
make mirror_100x48.mp4 eval 'cp upright_100x48.mp4 "$tmp" && set_matrix "$tmp" ffff0000 00000000 00000000 00010000'
make transpose_100x48.mp4 eval 'cp upright_100x48.mp4 "$tmp" && set_matrix "$tmp" 00000000 00010000 00010000 00000000'
make antitranspose_100x48.mp4 eval 'cp upright_100x48.mp4 "$tmp" && set_matrix "$tmp" 00000000 ffff0000 ffff0000 00000000'

# Two pixels wide and 1.2 million high: within the pixel limit as it is,
# far over it once its rows are padded to whole blocks.
make narrow_2x1200000.mkv eval 'ff -f lavfi -i color=c=red:size=2x1200000:rate=1:duration=1 -frames:v 1 -pix_fmt gray \
    -c:v ffv1 "$tmp"'

# Tagged as BT.709 with full-range samples: the scaler must read the tags.
make bt709_full_96x54.mp4 eval 'ff -f lavfi -i "$(src 96x54)" -c:v libx264 -preset ultrafast -pix_fmt yuv420p \
    -color_range pc -colorspace bt709 -color_primaries bt709 -color_trc bt709 "$tmp"'
