#!/usr/bin/env bash
# One command: install what Framory needs, build it and start it.
set -euo pipefail
. "$(dirname "$0")/common.sh"
install_and_build
exec "$build/bin/Framory"
