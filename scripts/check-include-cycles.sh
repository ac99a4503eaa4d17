#!/usr/bin/env bash
# Fails when the project's own includes go round in a circle, at either of
# two levels:
#   - units: a header and the source file of the same name in the same folder
#     count as one unit (so two classes whose files use each other are caught
#     even when neither header includes the other);
#   - folders: app/preview using app/convert while app/convert uses
#     app/preview, and so on.
# tsort(1) from coreutils finds the circles. Usage: check-include-cycles.sh [ROOT]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# "unit included-unit" for every #include "…" of one of our own folders
edges=$(find app platform setup uninstall -type f |
    grep -E '\.(cpp|h|c)$' | sort |
    while read -r file; do
        unit=${file%.*}
        sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"((app|platform|setup|uninstall)\/[^"]+)".*/\1/p' "$file" |
            while read -r included; do
                [ "${included%.*}" = "$unit" ] || echo "$unit ${included%.*}"
            done
    done)

status=0
check() {
    local level=$1 pairs=$2 out
    if ! out=$(printf '%s\n' "$pairs" | sort -u | tsort 2>&1 >/dev/null); then
        echo "include circle between $level:"
        printf '%s\n' "$out" | sed -n 's/^tsort: //p' | grep -v 'input contains a loop'
        status=1
    fi
}
check units "$edges"
check folders "$(printf '%s\n' "$edges" | awk '{ a = $1; b = $2; sub(/\/[^\/]*$/, "", a); sub(/\/[^\/]*$/, "", b); print (a == b ? a " " a : a " " b) }')"
[ $status -eq 0 ] && echo "no include circles between units or folders"
exit $status
