#!/usr/bin/env bash
# Configures and builds Framory into build/ (or $FRAMORY_BUILD_DIR).
set -euo pipefail
. "$(dirname "$0")/common.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE:-RelWithDebInfo} "$@" >/dev/null
cmake --build "$build"
