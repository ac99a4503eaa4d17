#!/usr/bin/env bash
# One command: install what Framory needs, build it and start it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
exec "${FRAMORY_BUILD_DIR:-$root/build}/bin/Framory"
