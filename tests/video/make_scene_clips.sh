#!/usr/bin/env bash
# Makes the clips of the scene, repeat and key-frame tests into $1, from
# natural-looking sources (fractals, cellular growth, gradients, grain),
# 320 x 180 at 25 frames a second, H.264 with B-frames unless said. Files
# already there are kept.
set -euo pipefail

. "$(dirname "$0")/../fixtures/clip-making.sh"
out=$1
mkdir -p "$out"
cd "$out"

size=320x180
x264="-c:v libx264 -preset fast -crf 18 -bf 3 -pix_fmt yuv420p"
grain="noise=alls=8:allf=t"

# Four shots of 40 frames from four different sources, joined with hard
# cuts: the scenes start at 0, 1.6, 3.2 and 4.8 s. Each shot moves.
make cuts.mp4 eval 'ff \
    -f lavfi -i "mandelbrot=size=$size:rate=25:start_scale=0.5:end_scale=0.05:end_pts=40,trim=end_frame=40" \
    -f lavfi -i "life=size=$size:rate=25:seed=3:mold=10:life_color=#e0a040:death_color=#203060:mold_color=#40a060,trim=end_frame=40" \
    -f lavfi -i "gradients=size=$size:rate=25:seed=3:speed=0.05:c0=0x3060c0:c1=0xe0a040:nb_colors=2,trim=end_frame=40" \
    -f lavfi -i "cellauto=size=$size:rate=25:rule=110:seed=3,trim=end_frame=40" \
    -filter_complex "[0]$grain,setsar=1[a];[1]$grain,setsar=1[b];[2]$grain,setsar=1[c];[3]$grain,setsar=1[d];[a][b][c][d]concat=n=4" \
    $x264 "$tmp"'

# One fractal picture panned slowly for 4 s with grain, and a camera flash
# on frames 50 and 51: one scene.
make pan_flash.mp4 eval 'ff -f lavfi -i "mandelbrot=size=960x180:rate=25:start_scale=0.02:end_scale=0.02:start_x=-0.7436:start_y=0.1318" \
    -vf "crop=320:180:x=n*4:y=0,eq=brightness=0.7:enable=between(n\,50\,51),$grain" -frames:v 100 $x264 "$tmp"'

# Four shots joined with hard cuts, the first frames of three of them
# smeared sideways as by a quick camera move that settles: frames 0-7 of the
# first shot (40 frames), 0-5 of the second (20 frames, shorter than a
# second) and 0-7 of the fourth (40 frames); the third (40 frames) starts
# sharp. The scenes start at frames 0, 40, 60 and 100.
smear="avgblur=sizeX=10:sizeY=1:enable"
make blurred_starts.mp4 eval 'ff \
    -f lavfi -i "mandelbrot=size=$size:rate=25:start_scale=0.5:end_scale=0.05:end_pts=40,trim=end_frame=40" \
    -f lavfi -i "life=size=$size:rate=25:seed=5:mold=10:life_color=#e0a040:death_color=#203060:mold_color=#40a060,trim=end_frame=20" \
    -f lavfi -i "cellauto=size=$size:rate=25:rule=110:seed=3,trim=end_frame=40" \
    -f lavfi -i "gradients=size=$size:rate=25:seed=3:speed=0.05:c0=0x3060c0:c1=0xe0a040:nb_colors=2,trim=end_frame=40" \
    -filter_complex "[0]$grain,$smear=lt(n\,8),setsar=1[a];[1]$grain,$smear=lt(n\,6),setsar=1[b];[2]$grain,setsar=1[c];[3]$grain,$smear=lt(n\,8),setsar=1[d];[a][b][c][d]concat=n=4" \
    $x264 "$tmp"'

# Two shots joined by a one-second cross-fade from 1.5 s.
make crossfade.mp4 eval 'ff \
    -f lavfi -i "mandelbrot=size=$size:rate=25:start_scale=0.5:end_scale=0.05:end_pts=75,trim=end_frame=75,setsar=1" \
    -f lavfi -i "life=size=$size:rate=25:seed=3:mold=10:life_color=#e0a040:death_color=#203060,trim=end_frame=75,setsar=1" \
    -filter_complex "[0][1]xfade=transition=fade:duration=1:offset=1.5,$grain" $x264 "$tmp"'

# Three slides held 2 s each with sensor-like grain: a pale page, then a
# line of "text" (a dark bar), then a second line below it.
make slides.mp4 eval 'ff -f lavfi -i "color=c=0xf0f0e8:size=$size:rate=25:duration=6" \
    -vf "drawbox=x=40:y=40:w=240:h=10:color=0x202020:t=fill:enable=gte(t\,2),drawbox=x=40:y=70:w=180:h=10:color=0x202020:t=fill:enable=gte(t\,4),noise=alls=12:allf=t" \
    $x264 "$tmp"'

# Key frames every 30 frames (and where x264 finds a cut), in MP4; and
# MPEG-2 with B-frames in a transport stream with a start offset.
make keys.mp4 eval 'ff -i cuts.mp4 -c:v libx264 -preset fast -crf 20 -bf 3 -g 30 "$tmp"'
make keys.ts eval 'ff -i cuts.mp4 -c:v mpeg2video -q:v 4 -bf 2 -g 12 -output_ts_offset 10 -f mpegts "$tmp"'
