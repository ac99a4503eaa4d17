#!/usr/bin/env bash
# Framory against the ffmpeg command, side by side, on two generated clips.
#
# For each job and clip the runs alternate (Framory, ffmpeg, decode floor),
# RUNS times each, and the table shows median wall times, the ratios
# Framory/ffmpeg and Framory/floor, and peak resident memory. The floor is
# ffmpeg decoding, and nothing else, exactly the frames the job must decode.
#
# Environment:
#   FRAMORY_BUILD_DIR   build folder holding bin/ or bench-bin/framory-convert
#                       (default: <repo>/build)
#   FRAMORY_CONVERT    a framory-convert to use instead (e.g. an older build)
#   FRAMORY_BENCH_CACHE where the clips are generated once
#                       (default: ${XDG_CACHE_HOME:-~/.cache}/framory-bench)
#   RUNS                runs per program and job (default 3, at least 3 for
#                       a meaningful median)
#   CLIPS               "hd sd" (default), or one of them
#   JOBS                "1 2 3 4 5 5t 6 7 8 9" (default), or a subset
#   KEEP_OUTPUT=1       keep the last run's pictures under the cache folder
#   FRAMORY_GIF_REFERENCE=png  measure Framory's GIFs against the same job
#                       written as PNGs (for builds before the animation's
#                       pictures were scaled from the decoded frame)
#
# Job 5 (palette PNGs) shows each series' PSNR against its program's pictures
# before the palette and its total size; job 5t runs the same Framory job
# against ffmpeg's truecolour PNGs, which is less work, as a second figure.
# The animated GIF jobs also show each GIF's size and mean PSNR (RGB, over
# all frames) against the pictures its program made before reducing them to
# a palette: Framory's are the first frame at or after each picture time,
# scaled as it scales them (see make_framory_reference), ffmpeg's its own fps
# and Lanczos scaling of the clip (the two pick some frames differently and
# scale chroma differently, so each GIF is measured against its own
# pictures). Job 7
# also runs gifski (from ffmpeg's pictures as PNGs, as gifski reads them; its
# wall time excludes making them) when a gifski is on the PATH, at its
# default quality and at quality 100; it is skipped otherwise.
#
# Never run by the tests: it takes minutes and wants an idle machine.
set -euo pipefail

# Internal: the seeking floor, "--seek-floor IN SECONDS STEP".
if [ "${1:-}" = "--seek-floor" ]; then
  for ((t = 0; t < $3; t += $4)); do
    ffmpeg -hide_banner -loglevel error -nostdin -ss "$t" -i "$2" -map 0:v -frames:v 1 -f null - || exit 1
  done
  exit 0
fi

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${FRAMORY_BUILD_DIR:-$root/build}
cache=${FRAMORY_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/framory-bench}
runs=${RUNS:-3}
clips=${CLIPS:-hd sd}
jobs=${JOBS:-1 2 3 4 5 5t 6 7 8 9}

for tool in ffmpeg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done

framory=${FRAMORY_CONVERT:-}
[ -n "$framory" ] || for candidate in "$build/bench-bin/framory-convert" "$build/bin/framory-convert"; do
  if [ -x "$candidate" ]; then framory=$candidate; break; fi
done

mkdir -p "$cache"
work=$(mktemp -d "${TMPDIR:-/tmp}/framory-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

ff=(ffmpeg -hide_banner -loglevel error -nostdin -y)

# --- clips -----------------------------------------------------------------
# 1920x1080 25 fps H.264, 60 s, a key frame every 2 s (50 frames) and no
# others; moving test pattern with light grain so the decoder has real work.
hd=$cache/hd1080-h264-60s.mp4
# 640x480 25 fps MPEG-4 part 2, 65 s.
sd=$cache/sd480-mpeg4-65s.avi
if [ ! -s "$hd" ]; then
  echo "generating $hd ..." >&2
  "${ff[@]}" -f lavfi -i "testsrc2=size=1920x1080:rate=25,noise=alls=6:allf=t" -t 60 \
    -c:v libx264 -preset veryfast -crf 23 -g 50 -keyint_min 50 -sc_threshold 0 \
    -pix_fmt yuv420p "$hd.tmp.mp4"
  mv "$hd.tmp.mp4" "$hd"
fi
if [ ! -s "$sd" ]; then
  echo "generating $sd ..." >&2
  "${ff[@]}" -f lavfi -i "testsrc2=size=640x480:rate=25,noise=alls=6:allf=t" -t 65 \
    -c:v mpeg4 -q:v 4 -pix_fmt yuv420p "$sd.tmp.avi"
  mv "$sd.tmp.avi" "$sd"
fi

clip_file() { case $1 in hd) echo "$hd" ;; sd) echo "$sd" ;; esac; }
clip_seconds() { case $1 in hd) echo 60 ;; sd) echo 65 ;; esac; }

# --- jobs ------------------------------------------------------------------
job_title() {
  case $1 in
    1) echo "every frame -> JPEG q80" ;;
    2) echo "1/s -> JPEG" ;;
    3) echo "1/s -> JPEG 640x360 Lanczos" ;;
    4) echo "0.2/s -> JPEG" ;;
    5) echo "10/s -> PNG 640x360 palette" ;;
    5t) echo "  same, ffmpeg truecolour" ;;
    6) echo "anim. GIF Good 320x240 100" ;;
    7) echo "anim. GIF Best 320x180 100" ;;
    8) echo "each new scene -> JPEG" ;;
    9) echo "key frames only -> JPEG" ;;
  esac
}

# Framory's arguments for job $1 on clip $2 (output folder appended later).
framory_args() {
  case $1 in
    1) echo "--ips 25 --format jpg --quality 80" ;;
    2) echo "--ips 1 --format jpg --quality 80" ;;
    3) echo "--ips 1 --format jpg --quality 80 --size 640x360 --filter sharpen" ;;
    4) echo "--ips 0.2 --format jpg --quality 80" ;;
    5 | 5t) echo "--ips 10 --format png --size 640x360 --filter sharpen" ;;
    6) echo "--start 0 --end 10 --ips 10 --format animgif --gif good --size 320x240 --filter sharpen" ;;
    7) echo "--start 0 --end 10 --ips 10 --format animgif --gif best --size 320x180 --filter sharpen" ;;
    8) echo "--at scenes --format jpg --quality 80" ;;
    9) echo "--at keyframes --format jpg --quality 80" ;;
  esac
}

# ffmpeg's command for job $1: input $2, output folder $3.
ffmpeg_cmd() {
  local in=$2 out=$3
  case $1 in
    1) echo "${ff[*]} -i $in -q:v 3 $out/p%05d.jpg" ;;
    2) echo "${ff[*]} -i $in -vf fps=1 -q:v 3 $out/p%05d.jpg" ;;
    3) echo "${ff[*]} -i $in -vf fps=1,scale=640:360:flags=lanczos -q:v 3 $out/p%05d.jpg" ;;
    4) echo "${ff[*]} -i $in -vf fps=0.2 -q:v 3 $out/p%05d.jpg" ;;
    5) echo "${ff[*]} -i $in -filter_complex [0:v]fps=10,scale=640:360:flags=lanczos,split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1 $out/p%05d.png" ;;
    5t) echo "${ff[*]} -i $in -vf fps=10,scale=640:360:flags=lanczos $out/p%05d.png" ;;
    6) echo "${ff[*]} -t 10 -i $in -filter_complex [0:v]fps=10,scale=320:240:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse=dither=floyd_steinberg -loop 0 $out/anim.gif" ;;
    7) echo "${ff[*]} -t 10 -i $in -filter_complex [0:v]fps=10,scale=320:180:flags=lanczos,split[a][b];[a]palettegen[p];[b][p]paletteuse -loop 0 $out/anim.gif" ;;
    8) echo "${ff[*]} -i $in -vf select=gt(scene\,0.3) -vsync vfr -q:v 3 $out/p%05d.jpg" ;;
    9) echo "${ff[*]} -skip_frame nokey -i $in -vsync vfr -q:v 3 $out/p%05d.jpg" ;;
  esac
}

# The decode floor of job $1 on clip $2 (input $3): the frames the job needs
# decoded, decoded by ffmpeg and thrown away. Job 4 seeks: every picture
# needs the frames from the key frame before its time up to that time, so
# its floor is one accurately seeking ffmpeg per picture time, one after the
# other (a single ffmpeg with one input per picture reads every input to its
# end and is no floor).
floor_key() { case $1 in 4) echo "seek0.2" ;; 6 | 7) echo "t10" ;; 9) echo "keys" ;; *) echo "all" ;; esac; }

# Animated GIF jobs: the reference pictures' size, or nothing for other jobs.
gif_size() { case $1 in 6) echo 320:240 ;; 7) echo 320:180 ;; esac; }

# ffmpeg's pictures of a GIF job, rgb24 frames in a NUT file: the first 10 s
# of input $1 at 10 per second, scaled to $2 with Lanczos.
make_reference() {
  "${ff[@]}" -t 10 -i "$1" -vf "fps=10,scale=$2:flags=lanczos,format=rgb24" -c:v rawvideo -f nut "$3"
}

# Framory's pictures of GIF job $1 on input $2, as a NUT file $3. An
# animation's pictures are the first frame at or after each picture time (10
# per second from 0), scaled from the decoded pixels in one pass with Lanczos,
# accurate rounding and full chroma: ffmpeg makes the same pixels with the
# select and scale filters below. FRAMORY_GIF_REFERENCE=png takes the same job
# written as a PNG series instead, which is what builds that resized the
# full-size picture gave their animations.
make_framory_reference() {
  if [ "${FRAMORY_GIF_REFERENCE:-}" = png ]; then
    local dir=$work/framory-pngs
    rm -rf "$dir"; mkdir -p "$dir"
    # shellcheck disable=SC2046
    "$framory" "$2" "$dir" $(framory_args "$1" | sed 's/--format animgif/--format png/; s/--gif [a-z]*//') >/dev/null
    "${ff[@]}" -pattern_type glob -i "$dir/*.png" -vf format=rgb24 -c:v rawvideo -f nut "$3"
    return
  fi
  local first="isnan(prev_t)+gt(floor(10*t+1e-6)\,floor(10*prev_t+1e-6))"
  "${ff[@]}" -t 10 -i "$2" -vf "select='$first',scale=$(gif_size "$1"):flags=lanczos+accurate_rnd+full_chroma_int+full_chroma_inp,format=rgb24" \
    -fps_mode passthrough -c:v rawvideo -f nut "$3"
}

# Mean PSNR of GIF $1 against reference $2, frames paired in order.
gif_psnr() {
  ffmpeg -nostdin -hide_banner -i "$1" -i "$2" -lavfi \
    "[0:v]format=rgb24,setpts=N/(10*TB)[a];[1:v]format=rgb24,setpts=N/(10*TB)[b];[a][b]psnr" \
    -fps_mode passthrough -f null - 2>&1 | sed -n 's/.*PSNR r:.* average:\([0-9.inf]*\).*/\1/p' | tail -1 |\
    awk '{ if ($1 == "inf") print $1; else printf "%.2f\n", $1 }'
}
# Mean PSNR of the pictures matching glob $1 against those matching $2,
# paired in name order.
series_psnr() {
  ffmpeg -nostdin -hide_banner -pattern_type glob -i "$1" -pattern_type glob -i "$2" -lavfi \
    "[0:v]format=rgb24,setpts=N/(10*TB)[a];[1:v]format=rgb24,setpts=N/(10*TB)[b];[a][b]psnr" \
    -fps_mode passthrough -f null - 2>&1 | sed -n 's/.*PSNR r:.* average:\([0-9.inf]*\).*/\1/p' | tail -1 |\
    awk '{ if ($1 == "inf") print $1; else printf "%.2f\n", $1 }'
}

# Palette series (job 5): each program's PNGs against its own pictures before
# the palette (Framory's: the same job written as 24-bit BMPs; ffmpeg's: its
# fps and Lanczos scaling as 24-bit PNGs), and the series' total size. Sets
# fq, gq, fkb, gkb.
series_quality() {
  local truth=$work/series-truth
  if [ -d "$work/framory-series" ]; then
    rm -rf "$truth"; mkdir -p "$truth"
    # shellcheck disable=SC2046
    "$framory" "$1" "$truth" $(echo "$2" | sed 's/--format png/--format bmp/') >/dev/null
    fq=$(series_psnr "$work/framory-series/*.png" "$truth/*.bmp")
    fkb=$(du -sk "$work/framory-series" | cut -f1)
  fi
  rm -rf "$truth"; mkdir -p "$truth"
  "${ff[@]}" -i "$1" -vf fps=10,scale=640:360:flags=lanczos,format=rgb24 "$truth/p%05d.png"
  gq=$(series_psnr "$work/ffmpeg-series/*.png" "$truth/*.png")
  gkb=$(du -sk "$work/ffmpeg-series" | cut -f1)
  rm -rf "$truth" "$work/framory-series" "$work/ffmpeg-series"
}
kbytes() { [ -s "$1" ] && echo $(( $(stat -c %s "$1") / 1024 )) || echo "-"; }
gifski=$(command -v gifski || true)
floor_cmd() {
  local in=$3
  case $(floor_key "$1") in
    all) echo "${ff[*]} -i $in -map 0:v -f null -" ;;
    t10) echo "${ff[*]} -t 10 -i $in -map 0:v -f null -" ;;
    keys) echo "${ff[*]} -skip_frame nokey -i $in -map 0:v -f null -" ;;
    seek0.2) echo "bash $0 --seek-floor $in $(clip_seconds "$2") 5" ;;
  esac
}

# Runs one command under /usr/bin/time -v; prints "seconds peak_kB cpu_seconds"
# (cpu: user plus system time of the process and its threads).
measure() {
  local log=$work/time.log start end
  start=$(date +%s%N)
  if ! /usr/bin/time -v -o "$log" "$@" >"$work/out.log" 2>"$work/err.log"; then
    echo "run.sh: failed: $*" >&2
    sed -n 1,20p "$work/err.log" >&2
    echo "FAIL 0 0"
    return
  fi
  end=$(date +%s%N)
  local kb cpu
  kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$log")
  cpu=$(awk -F': ' '/User time|System time/ {t += $2} END {printf "%.2f", t}' "$log")
  echo "$(awk -v s="$start" -v e="$end" 'BEGIN{printf "%.3f", (e - s) / 1e9}') $kb $cpu"
}

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END{if (NR==0) {print "-"; exit} if (NR%2) print a[(NR+1)/2]; else printf "%.3f\n", (a[NR/2]+a[NR/2+1])/2}'; }
maxof() { tr ' ' '\n' | grep -v '^$' | sort -g | tail -1; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (a == "-" || b == "-" || b == 0) print "-"; else printf "%.2f", a / b }'; }
load() { cut -d' ' -f1 /proc/loadavg; }

declare -A floor_times floor_mem floor_cpu
rows=()
gifski_rows=()

cpu_model=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)
machine="machine: $cpu_model, $(nproc) cores, $(awk '/MemTotal/ {printf "%.1f GB", $2/1048576}' /proc/meminfo), $(uname -r), ffmpeg $(ffmpeg -version | sed -n '1s/ffmpeg version \([^ ]*\).*/\1/p')"
echo "$machine"
if [ -z "$framory" ]; then
  echo "note: framory-convert not found in $build/bench-bin or $build/bin: Framory's column is skipped" >&2
fi

for clip in $clips; do
  in=$(clip_file "$clip")
  for job in $jobs; do
    fkey="$clip/$(floor_key "$job")"
    need_floor=0
    [ -z "${floor_times[$fkey]:-}" ] && need_floor=1
    ft="" fm="" fc="" gt="" gm="" gc="" lt="" lm="" lc="" count="-"
    rm -f "$work/framory.gif" "$work/ffmpeg.gif"
    load_start=$(load)
    for ((run = 1; run <= runs; run++)); do
      if [ -n "$framory" ]; then
        out=$work/framory; rm -rf "$out"; mkdir -p "$out"
        # shellcheck disable=SC2046
        read -r s kb cpu < <(measure "$framory" "$in" "$out" $(framory_args "$job"))
        ft="$ft $s"; fm="$fm $kb"; fc="$fc $cpu"
        # "VIDEO: N pictures written to FOLDER", "VIDEO: N pictures in FILE.gif"
        # (older builds: "pictures: N written")
        count=$(sed -n 's/^pictures: \([0-9]*\) written.*/\1/p; s/.*: \([0-9]*\) pictures\{0,1\} \(written to\|in\) .*/\1/p' "$work/out.log")
        [ -n "$(gif_size "$job")" ] && cp "$(find "$out" -name '*.gif' | head -1)" "$work/framory.gif" 2>/dev/null
        [ -n "${KEEP_OUTPUT:-}" ] && { rm -rf "$cache/out-framory-$clip-$job"; cp -r "$out" "$cache/out-framory-$clip-$job"; }
        [ "$job" = 5 ] && { rm -rf "$work/framory-series"; mv "$out" "$work/framory-series"; }
        rm -rf "$out"
      fi
      out=$work/ffmpeg; rm -rf "$out"; mkdir -p "$out"
      # shellcheck disable=SC2046
      read -r s kb cpu < <(measure $(ffmpeg_cmd "$job" "$in" "$out"))
      gt="$gt $s"; gm="$gm $kb"; gc="$gc $cpu"
      gcount=$(find "$out" -type f | wc -l)
      [ -n "$(gif_size "$job")" ] && cp "$out/anim.gif" "$work/ffmpeg.gif"
      [ -n "${KEEP_OUTPUT:-}" ] && { rm -rf "$cache/out-ffmpeg-$clip-$job"; cp -r "$out" "$cache/out-ffmpeg-$clip-$job"; }
      [ "$job" = 5 ] && { rm -rf "$work/ffmpeg-series"; mv "$out" "$work/ffmpeg-series"; }
      rm -rf "$out"
      if [ $need_floor = 1 ]; then
        # shellcheck disable=SC2046
        read -r s kb cpu < <(measure $(floor_cmd "$job" "$clip" "$in"))
        lt="$lt $s"; lm="$lm $kb"; lc="$lc $cpu"
      fi
    done
    if [ $need_floor = 1 ]; then
      floor_times[$fkey]=$(echo "$lt" | median)
      floor_mem[$fkey]=$(echo "$lm" | maxof)
      floor_cpu[$fkey]=$(echo "$lc" | median)
    fi
    fmed=$(echo "$ft" | median)
    gmed=$(echo "$gt" | median)
    lmed=${floor_times[$fkey]}
    lcpu=${floor_cpu[$fkey]}
    # Seeking per picture is only a floor where it beats decoding everything
    # (short GOPs and cheap codecs make the per-picture start-up dominate).
    if [ "$(floor_key "$job")" = seek0.2 ] && [ -n "${floor_times[$clip/all]:-}" ] &&
       awk -v a="${floor_times[$clip/all]}" -v b="$lmed" 'BEGIN{exit !(a < b)}'; then
      lmed=${floor_times[$clip/all]}
      lcpu=${floor_cpu[$clip/all]}
    fi
    fq="-" gq="-" fkb="-" gkb="-"
    if [ -n "$(gif_size "$job")" ]; then
      ref=$work/reference.nut
      make_reference "$in" "$(gif_size "$job")" "$ref"
      if [ -s "$work/framory.gif" ]; then
        make_framory_reference "$job" "$in" "$work/framory-reference.nut"
        fq=$(gif_psnr "$work/framory.gif" "$work/framory-reference.nut"); fkb=$(kbytes "$work/framory.gif")
      fi
      gq=$(gif_psnr "$work/ffmpeg.gif" "$ref"); gkb=$(kbytes "$work/ffmpeg.gif")
      if [ "$job" = 7 ] && [ -n "$gifski" ]; then
        pngs=$work/pngs; rm -rf "$pngs"; mkdir -p "$pngs"
        "${ff[@]}" -i "$ref" "$pngs/p%04d.png"
        for quality in default 100; do
          qarg=(); [ "$quality" = 100 ] && qarg=(--quality 100)
          st=""
          for ((run = 1; run <= runs; run++)); do
            read -r s kb cpu < <(measure "$gifski" "${qarg[@]}" --fps 10 -o "$work/gifski.gif" "$pngs"/p*.png)
            st="$st $s"
          done
          gifski_rows+=("$(printf '%-2s %-3s gifski quality %-7s wall %6s s  PSNR %6s dB  %6s KB' "$job" "$clip" \
            "$quality" "$(echo "$st" | median)" "$(gif_psnr "$work/gifski.gif" "$ref")" "$(kbytes "$work/gifski.gif")")")
          echo "${gifski_rows[-1]}" >&2
        done
      fi
    fi
    if [ "$job" = 5 ]; then
      series_quality "$in" "$(framory_args "$job")"
    fi
    fpeak=$(echo "$fm" | maxof); gpeak=$(echo "$gm" | maxof)
    [ -z "$fpeak" ] && fpeak=0
    rows+=("$(printf '%-2s %-3s %-27s %9s %8s %8s %8s %6s %6s %7s %7s %7s %5s %5s %6s %6s %6s %6s  %s' \
      "$job" "$clip" "$(job_title "$job")" "$count/$gcount" "$fmed" "$gmed" "$lmed" \
      "$(ratio "$fmed" "$gmed")" "$(ratio "$fmed" "$lmed")" \
      "$(echo "$fc" | median)" "$(echo "$gc" | median)" "$lcpu" \
      "$((fpeak / 1024))" "$((gpeak / 1024))" "$fq" "$gq" "$fkb" "$gkb" "$load_start-$(load)")")
    echo "${rows[-1]}" >&2
  done
done

echo
echo "$machine"
echo "runs per cell: $runs, alternating Framory / ffmpeg / floor; whole processes (start-up and opening included)"
[ -z "$framory" ] && echo "Framory column skipped: framory-convert not built"
echo "wall: median seconds; cpu: median user+system seconds (all threads); MB: peak RSS"
echo "GIF jobs and job 5: PSNR in dB against the program's own pictures before the palette, size in KB"
printf '%-2s %-3s %-27s %9s %8s %8s %8s %6s %6s %7s %7s %7s %5s %5s %6s %6s %6s %6s  %s\n' \
  "#" "clp" "job" "pics F/ff" "F wall" "ff wall" "floor" "F/ff" "F/flr" "F cpu" "ff cpu" "flr cpu" "F MB" "ff MB" "F dB" "ff dB" "F KB" "ff KB" "load start-end"
for r in "${rows[@]}"; do echo "$r"; done
if [ ${#gifski_rows[@]} -gt 0 ]; then
  echo "gifski ($gifski), from the reference pictures as PNGs:"
  for r in "${gifski_rows[@]}"; do echo "$r"; done
elif [[ " $jobs " == *" 7 "* ]]; then
  echo "gifski: not on the PATH, skipped"
fi
