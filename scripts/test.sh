#!/usr/bin/env bash
# One command: install what Framory needs, build everything and run every test.
set -euo pipefail
. "$(dirname "$0")/common.sh"
install_and_build
cd "$build"
ctest --output-on-failure -j2 --timeout 600
