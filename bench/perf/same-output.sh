#!/usr/bin/env bash
# Proves that a speed change left every written file as it was: runs the
# same conversions with two framory-convert builds and compares the files
# byte for byte (JPEGs that differ in bytes are compared by their decoded
# pixels).
#
#   same-output.sh record DIR [framory-convert]   writes the reference set
#   same-output.sh check DIR [framory-convert]    writes a new set, compares
#
# The framory-convert default is <repo>/build/bin/framory-convert
# (FRAMORY_BUILD_DIR changes the build folder). Clips come from run.sh's
# cache (FRAMORY_BENCH_CACHE); run run.sh once with JOBS=" " to make them.
set -euo pipefail

mode=${1:?record or check}
dir=${2:?output folder}
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FRAMORY_BUILD_DIR:-$root/build}
convert=${3:-$build/bin/framory-convert}
cache=${FRAMORY_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/framory-bench}
hd=$cache/hd1080-h264-60s.mp4
sd=$cache/sd480-mpeg4-65s.avi
[ -s "$hd" ] && [ -s "$sd" ] || { echo "same-output.sh: clips missing; run bench/perf/run.sh first" >&2; exit 2; }
# The hd clip's first 10 s tagged BT.709 (the stream copied, only its tags
# changed), as most HD video is: its JPEGs take the re-weighed chroma way.
hd709=$cache/hd1080-h264-bt709-10s.mp4
if [ ! -s "$hd709" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y -t 10 -i "$hd" -c copy \
    -bsf:v h264_metadata=matrix_coefficients=1:colour_primaries=1:transfer_characteristics=1 "$hd709.part.mp4" &&
    mv "$hd709.part.mp4" "$hd709" || { echo "same-output.sh: cannot make $hd709" >&2; exit 2; }
fi
# Its first 3 s as 10-bit HEVC, tagged BT.709 too.
hd709x10=$cache/hd1080-hevc10-bt709-3s.mp4
if [ ! -s "$hd709x10" ]; then
  ffmpeg -hide_banner -loglevel error -nostdin -y -t 3 -i "$hd" -pix_fmt yuv420p10le -c:v libx265 -preset ultrafast \
    -x265-params log-level=error:colorprim=bt709:transfer=bt709:colormatrix=bt709 "$hd709x10.part.mp4" &&
    mv "$hd709x10.part.mp4" "$hd709x10" || { echo "same-output.sh: cannot make $hd709x10" >&2; exit 2; }
fi

# name | clip | arguments
cases=(
  "hd-every-jpg|$hd|--start 0 --end 3 --ips 25 --format jpg --quality 80"
  "hd709-every-jpg|$hd709|--start 0 --end 3 --ips 25 --format jpg --quality 80"
  "hd709x10-every-jpg|$hd709x10|--start 0 --end 3 --ips 25 --format jpg --quality 80"
  "hd709-1s-jpg-lanczos|$hd709|--start 0 --end 6 --ips 1 --format jpg --size 640x360 --filter sharpen"
  "hd-1s-jpg-lanczos|$hd|--start 0 --end 6 --ips 1 --format jpg --size 640x360 --filter sharpen"
  "hd-1s-jpg|$hd|--start 1 --end 21 --ips 1 --format jpg"
  "sd-half-jpg|$sd|--start 5 --end 25 --ips 0.5 --format jpg"
  "hd-seek-jpg|$hd|--start 0 --end 20 --ips 0.2 --format jpg"
  "hd-png-640|$hd|--start 0 --end 2 --ips 10 --format png --size 640x360 --filter sharpen"
  "hd-gif-good|$hd|--start 0 --end 3 --ips 10 --format animgif --gif good --size 320x240"
  "hd-gif-best|$hd|--start 0 --end 2 --ips 5 --format animgif --gif best --size 320x240 --filter smooth"
  "sd-bmp|$sd|--start 10 --end 12 --ips 2 --format bmp --filter sawtooth --size 320x240"
  "sd-tif|$sd|--start 0 --end 2 --ips 3 --format tif"
  "sd-still-gif|$sd|--start 3 --end 5 --ips 1 --format gif"
  "sd-png-emboss|$sd|--start 0 --end 2 --ips 1 --format png --effect Emboss"
  "sd-every-jpg|$sd|--start 20 --end 22 --ips 25 --format jpg --quality 95"
)

target=$dir
[ "$mode" = check ] && target=$(mktemp -d "${TMPDIR:-/tmp}/framory-same.XXXXXX")
mkdir -p "$target"
for c in "${cases[@]}"; do
  IFS='|' read -r name clip args <<<"$c"
  rm -rf "${target:?}/$name"
  mkdir -p "$target/$name"
  # shellcheck disable=SC2086
  "$convert" "$clip" "$target/$name" $args >"$target/$name.log" 2>&1 || { echo "failed: $name" >&2; cat "$target/$name.log" >&2; exit 1; }
done
[ "$mode" = record ] && { echo "reference written to $dir"; exit 0; }

status=0
for c in "${cases[@]}"; do
  name=${c%%|*}
  a=$(cd "$dir/$name" && find . -type f | sort)
  b=$(cd "$target/$name" && find . -type f | sort)
  if [ "$a" != "$b" ]; then
    echo "DIFFERENT FILE SET: $name"; status=1; continue
  fi
  n=0 differ=0
  while read -r f; do
    n=$((n + 1))
    cmp -s "$dir/$name/$f" "$target/$name/$f" && continue
    if [[ $f == *.jpg ]] &&
       [ "$(ffmpeg -nostdin -v error -i "$dir/$name/$f" -f md5 -)" = "$(ffmpeg -nostdin -v error -i "$target/$name/$f" -f md5 -)" ]; then
      continue
    fi
    echo "DIFFERENT: $name/$f"; differ=1
  done <<<"$a"
  if [ $differ = 0 ]; then echo "same: $name ($n files)"; else status=1; fi
done
rm -rf "$target"
exit $status
