#!/usr/bin/env bash
# Proves the package on a clean system: makes a minimal Debian 12 root with
# debootstrap, installs build/framory_*_amd64.deb into it with apt-get (which
# must find every dependency), starts the installed program offscreen with a
# video on its command line and checks that it runs, that it opened FFmpeg
# through its LibAV folder (links to Debian's libraries, which apt must have
# pulled in) with one copy of each library in the process, that Help opens
# its file with /usr/share/doc removed, then removes the package and checks
# that nothing of it is left.
#
#   sudo scripts/check-deb.sh [PACKAGE.deb]
#
# Runs as root (debootstrap, chroot, mount). The base root is cached in
# $FRAMORY_CHECK_CACHE (default /var/tmp/framory-check) so that later runs
# only unpack it. Takes a few minutes; CI does not run it.
set -euo pipefail
. "$(dirname "$0")/common.sh"
deb=${1:-$(ls "$build"/framory_*_amd64.deb 2>/dev/null | head -n1)}
[ -f "$deb" ] || { echo "no package: run scripts/package.sh first" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "run as root" >&2; exit 1; }
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
cache=${FRAMORY_CHECK_CACHE:-/var/tmp/framory-check}
mkdir -p "$cache"
base="$cache/bookworm-minbase.tar"

if [ ! -f "$base" ]; then
  echo "== making a Debian 12 base root (once)"
  fresh=$(mktemp -d "$cache/debootstrap.XXXXXX")
  debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    { tail -20 "$cache/debootstrap.log"; rm -rf "$fresh"; exit 1; }
  tar -C "$fresh" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$fresh"
fi

sys=$(mktemp -d /var/tmp/framory-root.XXXXXX)
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  for m in proc dev/pts dev; do umount -l "$sys/$m" 2>/dev/null || true; done
  rm -rf --one-file-system "$sys"
}
trap cleanup EXIT
tar -C "$sys" -xf "$base"
mount -t proc proc "$sys/proc"
mount --bind /dev "$sys/dev"
mount --bind /dev/pts "$sys/dev/pts"
cp /etc/resolv.conf "$sys/etc/resolv.conf"
in_root() { chroot "$sys" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== apt-get install ./$(basename "$deb")"
cp "$deb" "$sys/tmp/"
in_root apt-get -o APT::Sandbox::User=root update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get -o APT::Sandbox::User=root install -y -qq --no-install-recommends \
  "/tmp/$(basename "$deb")" >"$cache/install.log" 2>&1 || { tail -30 "$cache/install.log"; exit 1; }
grep -c '^Setting up' "$cache/install.log" | sed 's/^/packages set up: /'

echo "== every shipped program and library finds its libraries"
missing=$(in_root sh -c 'for f in /usr/lib/framory/Framory /usr/lib/framory/LibAV/*; do ldd "$f" | sed "s|^|$f: |"; done' |
  grep 'not found' || true)
[ -z "$missing" ] || { echo "$missing" >&2; exit 1; }

echo "== the installed program starts offscreen and opens a video"
ffmpeg -loglevel error -f lavfi -i testsrc=size=160x120:rate=25 -t 3 -c:v mpeg4 "$sys/tmp/clip.avi"
chroot "$sys" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  /usr/bin/framory /tmp/clip.avi >"$cache/run.log" 2>&1 &
pid=$!
# the splash stays about three seconds; the video opens after it
for _ in $(seq 1 40); do
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || break
  grep -q '/libavformat\.so\.59' "/proc/$pid/maps" 2>/dev/null && break
done
if ! kill -0 "$pid" 2>/dev/null; then
  echo "the program ended by itself:" >&2; grep -v "does not support setting" "$cache/run.log" >&2; exit 1
fi
maps=$(cat "/proc/$pid/maps")
kill "$pid"; wait "$pid" 2>/dev/null || true; pid=""
grep -q '/libavformat\.so\.59' <<<"$maps" ||
  { echo "the video libraries were not loaded" >&2; grep -v "does not support setting" "$cache/run.log" >&2; exit 1; }
for lib in libavcodec libavformat libavutil libswscale libmyutil; do
  copies=$(grep -oE "/[^ ]*/$lib\.so[.0-9]*" <<<"$maps" | sort -u)
  [ -n "$copies" ] && [ "$(wc -l <<<"$copies")" -eq 1 ] || { echo "not one copy of $lib: $copies" >&2; exit 1; }
done
if grep -iE 'error while loading|cannot open shared|could not load' "$cache/run.log"; then exit 1; fi
echo "running with: $(grep -oE '/[^ ]*/lib(av[a-z]+|swscale|myutil)\.so[.0-9]*' <<<"$maps" | sort -u | sed "s|^$sys||" | xargs)"

echo "== Help works with /usr/share/doc left out, as minimal images do"
rm -rf "$sys/usr/share/doc"
chroot "$sys" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  /usr/bin/framory "/usr/lib/framory/Framory HELP.CHM" >"$cache/help.log" 2>&1 &
pid=$!
help=""
for _ in $(seq 1 40); do
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || break
  help=$(ls -l "/proc/$pid/fd" 2>/dev/null | grep -o '/usr/share/framory/Framory HELP.CHM' | head -n1 || true)
  [ -n "$help" ] && break
done
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; pid=""
[ -n "$help" ] || { echo "the help file was not opened" >&2; cat "$cache/help.log" >&2; exit 1; }
echo "help file open: $help"

echo "== apt-get remove leaves nothing of the package"
in_root apt-get remove -y -qq framory >/dev/null
left=$(cd "$sys" && ls -d usr/lib/framory usr/bin/framory usr/share/doc/framory usr/share/framory \
  usr/share/applications/org.framory.Framory.desktop usr/share/metainfo/org.framory.Framory.metainfo.xml \
  usr/share/icons/hicolor/*/apps/org.framory.Framory.* 2>/dev/null || true)
[ -z "$left" ] || { echo "left behind: $left" >&2; exit 1; }
echo "check-deb: OK ($(basename "$deb") on Debian $(cat "$sys/etc/debian_version"))"
