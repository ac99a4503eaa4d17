#!/usr/bin/env bash
# Makes the clips of the colour and pixel-shape tests into $1: one
# natural-looking source picture (source.png: a fractal's fine texture and
# saturated colours over smooth gradients, with grain), encoded the ways
# cameras, phones, discs and web video encode it, three frames each. Files
# already there are kept.
set -euo pipefail

. "$(dirname "$0")/../fixtures/clip-making.sh"
out=$1
mkdir -p "$out"
cd "$out"

make source.png eval 'ff -f lavfi -i "mandelbrot=size=640x360:start_x=-0.7436:start_y=0.1318:start_scale=0.02:end_scale=0.02:inner=mincol,format=rgb24" \
    -f lavfi -i "gradients=s=640x360:c0=0x3060c0:c1=0xe0a040:c2=0x208040:c3=0xd04060:nb_colors=4:seed=3,format=rgb24" \
    -filter_complex "[0][1]blend=all_mode=softlight:all_opacity=0.7,gblur=sigma=1.0,noise=alls=6:allf=t,format=rgb24" \
    -frames:v 1 -f image2 -c:v png "$tmp"'

# still SCALE-FILTER: the source picture as three frames through the scale
# filter given (its matrix, range and size).
still() { echo "-loop 1 -framerate 25 -i source.png -frames:v 3 -vf $1"; }
x264="-c:v libx264 -preset medium -crf 12"

make bt601_untagged.mp4 eval 'ff $(still scale=out_range=tv,format=yuv420p) $x264 "$tmp"'
make bt601_tagged.mp4 eval 'ff $(still scale=out_color_matrix=bt601:out_range=tv,format=yuv420p) $x264 \
    -colorspace smpte170m -color_primaries smpte170m -color_trc smpte170m -color_range tv "$tmp"'
make bt709.mp4 eval 'ff $(still scale=out_color_matrix=bt709:out_range=tv,format=yuv420p) $x264 \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range tv "$tmp"'
make bt709_full.mp4 eval 'ff $(still scale=out_color_matrix=bt709:out_range=pc,format=yuv420p) $x264 \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range pc "$tmp"'
make mjpeg_yuvj.avi eval 'ff $(still scale=out_range=pc,format=yuvj420p) -c:v mjpeg -q:v 1 "$tmp"'
make vp9_bt709_full.webm eval 'ff $(still scale=out_color_matrix=bt709:out_range=pc,format=yuv420p) \
    -c:v libvpx-vp9 -crf 10 -b:v 0 -deadline good -cpu-used 4 \
    -colorspace bt709 -color_primaries bt709 -color_trc bt709 -color_range pc "$tmp"'
# BT.2020 matrix at 10 bits, standard dynamic range: the colours keep their
# values, only the matrix differs (as the ffmpeg command decodes it).
make bt2020_10bit.mkv eval 'ff $(still scale=out_color_matrix=bt2020:out_range=tv,format=yuv420p10le) \
    -c:v libx265 -preset fast -crf 8 -x265-params log-level=error \
    -colorspace bt2020nc -color_primaries bt2020 -color_trc bt2020-10 -color_range tv "$tmp"'

# Pixels that are not square: a DVD (NTSC 720 x 480 shown at 16:9, pixels
# of 32:27) and H.264 stored 480 x 360 with pixels of 4:3, shown 640 x 360.
make dvd_16x9.vob eval 'ff $(still scale=720:480:flags=bicubic,format=yuv420p) -r 30000/1001 -c:v mpeg2video -q:v 2 \
    -aspect 16:9 -f vob "$tmp"'
make anamorphic_h264.mp4 eval 'ff $(still scale=480:360:flags=bicubic,setsar=4/3,format=yuv420p) $x264 "$tmp"'

# HDR, 10-bit HEVC in BT.2020: PQ as HDR10 carries it, with the source's
# white at the reference white of 203 cd/m2 and mastering and light-level
# metadata; HLG as phones record it, the white at 75 % of the signal
# (203 cd/m2 on a display of 1000).
x265hdr="-c:v libx265 -preset fast -crf 8 -colorspace bt2020nc -color_primaries bt2020 -color_range tv"
make pq_hdr10.mkv eval 'ff $(still "zscale=tin=iec61966-2-1:pin=bt709:min=gbr:rin=full:t=smpte2084:p=bt2020:m=bt2020nc:r=tv:npl=203,format=yuv420p10le") \
    $x265hdr -color_trc smpte2084 -x265-params "log-level=error:hdr10=1:colorprim=bt2020:transfer=smpte2084:colormatrix=bt2020nc:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,16450)L(10000000,1):max-cll=1000,400" \
    "$tmp"'
make hlg.mkv eval 'ff $(still "zscale=tin=iec61966-2-1:pin=bt709:min=gbr:rin=full:t=linear:p=bt2020,format=gbrpf32le,colorchannelmixer=rr=0.203:gg=0.203:bb=0.203,zscale=t=arib-std-b67:m=bt2020nc:r=tv:npl=1000,format=yuv420p10le") \
    $x265hdr -color_trc arib-std-b67 -x265-params "log-level=error:colorprim=bt2020:transfer=arib-std-b67:colormatrix=bt2020nc" \
    "$tmp"'

# A grey ramp at 10 bits, a little steeper than one 8-bit level per 40
# pixels, stored losslessly.
make ramp_10bit.mkv eval 'ff -f lavfi -i "nullsrc=s=1920x64,format=gray16le,geq=lum=8192+X*6" -frames:v 1 \
    -vf format=yuv420p10le -c:v libx265 -preset ultrafast -x265-params log-level=error:lossless=1 "$tmp"'
