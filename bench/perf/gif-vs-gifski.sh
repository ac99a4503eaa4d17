#!/usr/bin/env bash
# "Best" animated GIFs against gifski, on identical pictures, at equal PSNR.
#
# For each clip the pictures of bench job 7 (the first 10 s at 10 per second,
# scaled to 320x180 with Lanczos by ffmpeg, square pixels) are made once, as PNGs for gifski
# and as a lossless video of them (24-bit RGB in an AVI) from which
# framory-convert takes every frame at its own size. Both programs' GIFs are
# measured against those same pictures: mean RGB PSNR over all frames, and
# size. gifski runs at several --quality settings; its size at Framory's PSNR
# is interpolated between the two settings whose PSNR lies around it, and the
# ratio column is Framory's size over that.
#
# Clips: hd and sd are bench/perf/run.sh's clips (run it once with JOBS=" "
# to make them); camera is made here once: a photograph-like landscape drawn
# with ImageMagick, panned and zoomed, with sensor-like grain (stronger in
# luma than in chroma, new in every frame), encoded with H.264 as a camera
# would.
#
# usage: bench/perf/gif-vs-gifski.sh [framory-convert]
# Environment:
#   FRAMORY_BENCH_CACHE  where the clips are (default ~/.cache/framory-bench)
#   CLIPS                default "hd sd camera"
#   QUALITIES            gifski's --quality settings (default "40 50 60 70 80 90 100")
#   KEEP=DIR             keep the pictures and GIFs under DIR
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
convert_bin=${1:-${FRAMORY_BUILD_DIR:-$root/build}/bin/framory-convert}
cache=${FRAMORY_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/framory-bench}
clips=${CLIPS:-hd sd camera}
qualities=${QUALITIES:-40 50 60 70 80 90 100}
gifski=$(command -v gifski || true)
for tool in ffmpeg convert "$convert_bin"; do
  command -v "$tool" >/dev/null || { echo "gif-vs-gifski.sh: $tool is missing" >&2; exit 2; }
done
[ -n "$gifski" ] || { echo "gif-vs-gifski.sh: gifski is not on the PATH" >&2; exit 2; }

work=${KEEP:-}
if [ -z "$work" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/gif-vs-gifski.XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work" "$cache"
ff=(ffmpeg -hide_banner -loglevel error -nostdin -y)

make_camera_clip() {
  local out=$cache/camera720-h264-12s.mp4
  if [ ! -s "$out" ]; then
    echo "making $out ..." >&2
    local photo=$work/landscape.png
    # Sky over hills: a soft gradient with clouds, a fractal terrain below,
    # a sun, and the fine texture and muted colours of a photograph.
    convert -seed 11 -size 2400x1600 gradient:'#6f9fd8-#dfe9f2' \
      \( -seed 12 -size 2400x700 plasma:grey60-white -blur 0x18 -alpha set -channel A -evaluate set 45% +channel \) \
      -geometry +0+0 -composite \
      \( -seed 13 -size 2400x1000 plasma:'#5a7a3a-#8a7350' -blur 0x1.2 \) -geometry +0+700 -composite \
      \( -size 2400x1600 xc:none -fill '#fff6d8' -draw 'circle 1750,380 1750,460' -blur 0x6 \) -composite \
      -modulate 100,85 -unsharp 0x1 "$photo"
    "${ff[@]}" -loop 1 -framerate 25 -i "$photo" -t 12 -vf \
      "zoompan=z='1.1+0.0016*on':x='200+2.4*on':y='300+0.8*on':d=1:s=1280x720:fps=25,noise=c0s=9:c0f=t+u:c1s=4:c1f=t+u:c2s=4:c2f=t+u,format=yuv420p" \
      -c:v libx264 -preset medium -crf 20 "$out.tmp.mp4"
    mv "$out.tmp.mp4" "$out"
  fi
  echo "$out"
}

clip_file() {
  case $1 in
    hd) echo "$cache/hd1080-h264-60s.mp4" ;;
    sd) echo "$cache/sd480-mpeg4-65s.avi" ;;
    camera) make_camera_clip ;;
  esac
}

# Mean RGB PSNR of GIF $1 against the pictures $2/p*.png, frames in order.
psnr() {
  ffmpeg -nostdin -hide_banner -i "$1" -framerate 10 -i "$2/p%04d.png" -lavfi \
    "[0:v]format=rgb24,setpts=N/(10*TB)[a];[1:v]format=rgb24,setpts=N/(10*TB)[b];[a][b]psnr" \
    -fps_mode passthrough -f null - 2>&1 | sed -n 's/.*PSNR r:.* average:\([0-9.inf]*\).*/\1/p' | tail -1
}
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
kbytes() { awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.0f", b / 1024 }'; }

printf '%-7s %9s %9s %9s %14s %7s  %s\n' clip "F dB" "F KB" "F frames" "gifski KB" ratio "gifski points (quality dB KB)"
for clip in $clips; do
  in=$(clip_file "$clip")
  [ -s "$in" ] || { echo "gif-vs-gifski.sh: $in is missing (bench/perf/run.sh makes the bench clips)" >&2; exit 2; }
  dir=$work/$clip
  rm -rf "$dir"; mkdir -p "$dir/pictures" "$dir/framory"
  "${ff[@]}" -t 10 -i "$in" -vf "fps=10,scale=320:180:flags=lanczos,setsar=1,format=rgb24" "$dir/pictures/p%04d.png"
  "${ff[@]}" -framerate 10 -i "$dir/pictures/p%04d.png" -c:v rawvideo -pix_fmt bgr24 -f avi "$dir/pictures.avi"

  # Framory must read the lossless video's pictures exactly, every one.
  mkdir -p "$dir/read"
  "$convert_bin" "$dir/pictures.avi" "$dir/read" --ips 10 --format bmp >/dev/null
  read_db=$(ffmpeg -nostdin -hide_banner -framerate 10 -pattern_type glob -i "$dir/read/*.bmp" -framerate 10 -i "$dir/pictures/p%04d.png" \
    -lavfi "[0:v]format=rgb24,setpts=N/(10*TB)[a];[1:v]format=rgb24,setpts=N/(10*TB)[b];[a][b]psnr" \
    -fps_mode passthrough -f null - 2>&1 | sed -n 's/.*PSNR r:.* average:\([0-9.inf]*\).*/\1/p' | tail -1)
  read_count=$(find "$dir/read" -name '*.bmp' | wc -l)
  [ "$read_db" = inf ] && [ "$read_count" = 100 ] ||
    echo "gif-vs-gifski.sh: $clip: Framory read $read_count pictures at $read_db dB, not 100 exact ones" >&2
  rm -rf "$dir/read"

  "$convert_bin" "$dir/pictures.avi" "$dir/framory" --ips 10 --format animgif --gif best >/dev/null
  ours=$(find "$dir/framory" -name '*.gif' | head -1)
  fdb=$(psnr "$ours" "$dir/pictures"); fkb=$(kbytes "$ours"); fframes=$(frames "$ours")

  points=""
  for q in $qualities; do
    "$gifski" --quiet --quality "$q" --fps 10 -o "$dir/gifski-$q.gif" "$dir"/pictures/p*.png
    points="$points $q $(psnr "$dir/gifski-$q.gif" "$dir/pictures") $(kbytes "$dir/gifski-$q.gif")"
  done
  # gifski's size at Framory's PSNR, between the two points around it
  at=$(echo "$points" | awk -v f="$fdb" '{
      n = 0; for (i = 1; i <= NF; i += 3) { n++; d[n] = $(i + 1); k[n] = $(i + 2) }
      best = ""
      for (i = 1; i <= n; i++) for (j = 1; j <= n; j++)
        if (d[i] <= f && f <= d[j] && d[j] > d[i] && (best == "" || d[j] - d[i] < span)) {
          span = d[j] - d[i]; best = k[i] + (k[j] - k[i]) * (f - d[i]) / span }
      if (best == "") print "out-of-range"; else printf "%.0f\n", best }')
  ratio=$(awk -v a="$fkb" -v b="$at" 'BEGIN { if (b + 0 > 0) printf "%.3f", a / b; else print "-" }')
  printf '%-7s %9.2f %9s %9s %14s %7s %s\n' "$clip" "$fdb" "$fkb" "$fframes" "$at" "$ratio" "$points"
done
