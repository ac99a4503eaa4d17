#!/usr/bin/env bash
# Installs everything Framory needs to build, run and test on Debian 12.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config patchelf
  # toolkit and fonts
  qt6-base-dev qt6-svg-dev libgl-dev fonts-liberation2
  # asking the X server where a window really is (the toolkit's own idea can
  # miss the window manager's placing)
  libxcb1-dev
  # the full-width comma of some messages (U+FF0C), which Liberation lacks
  fonts-wqy-microhei
  # video libraries (headers; loaded at run time) and the SDL row of LibAV
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libavdevice-dev libavfilter-dev
  libsdl2-2.0-0
  # picture layer
  libturbojpeg0-dev libjpeg62-turbo-dev libpng-dev libtiff-dev libgif-dev libopenjp2-7-dev libimagequant-dev libexif-dev
  # help file compiler
  fp-utils
  # tests: fixtures, read-back decoders, desktop entry checks, a display
  libgtest-dev googletest ffmpeg imagemagick desktop-file-utils xvfb xauth
  # menu entries and the uninstaller open documents and addresses with xdg-open
  xdg-utils
  # tests on a real X11 screen (tests/x11): a reparenting window manager and
  # pointer and key events sent through the X server
  openbox xdotool
  # benchmarks (bench/perf/run.sh): peak memory through /usr/bin/time -v
  time
  # the help window reads the compiled help file
  libchm-dev
  # the Debian package (scripts/package.sh) and its checks; scripts/check-deb.sh
  # installs it into a fresh Debian root
  dpkg-dev lintian appstream debootstrap
  # fuzzing the video reader (scripts/fuzz-smoke.sh): clang with libFuzzer
  clang libclang-rt-14-dev
)

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
