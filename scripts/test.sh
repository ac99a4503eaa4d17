#!/usr/bin/env bash
# One command: install what Framory needs, build everything and run every test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${FRAMORY_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
cd "$build"
ctest --output-on-failure -j2 --timeout 600
