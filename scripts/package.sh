#!/usr/bin/env bash
# One command: install what Framory needs, build it and pack it as a Debian
# package, then check the package. Leaves build/framory_<version>_amd64.deb.
set -euo pipefail
. "$(dirname "$0")/common.sh"
install_and_build
cd "$build"
rm -f framory_*.deb
cpack -G DEB --config CPackConfig.cmake >cpack.log || { cat cpack.log; exit 1; }
deb=$(ls framory_*_amd64.deb)

fail() { echo "package check: $*" >&2; exit 1; }

# What Debian's checkers say: lintian, pedantic tags included, reports no
# error and no warning; the menu entry and the AppStream file validate.
lintian --pedantic --fail-on error,warning "$deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
desktop-file-validate "$work/usr/share/applications/org.framory.Framory.desktop"
appstreamcli validate --no-net "$work/usr/share/metainfo/org.framory.Framory.metainfo.xml"

# Run paths of the shipped files and of the build tree's programs (the
# wizard's payload is made from these): none leads into the build folder from
# a shipped file, and none has an empty entry, which makes the loader search
# the current folder.
runpaths() {
  local f
  for f in "$@"; do
    readelf -d "$f" 2>/dev/null | sed -n "s|.*(R\(UN\)\?PATH).*\[\(.*\)\]|$f: \2|p"
  done
}
mapfile -d '' shipped < <(find "$work" -type f \( -perm -u+x -o -name '*.so*' \) -print0)
mapfile -d '' built < <(find "$build/bin" "$build/setup/payload" -type f \( -perm -u+x -o -name '*.so*' \) -print0)
if runpaths "${shipped[@]}" | grep -F "$build"; then
  fail "a shipped file carries a run path into the build folder"
fi
if runpaths "${shipped[@]}" "${built[@]}" | grep -E ': (:|.*::|.*:$)'; then
  fail "a run path has an empty entry"
fi

# The help file lives among the package's data, so Help works in an
# installation without /usr/share/doc (minimal and container images drop it).
rm -rf "$work/usr/share/doc"
help="$work/usr/lib/framory/Framory HELP.CHM"
[ -f "$help" ] && [ "$(head -c 4 "$help")" = ITSF ] ||
  fail "the help file is not reachable from /usr/lib/framory without /usr/share/doc"

# The command line stays a tool for machines without a desktop: it links no
# Qt Widgets or Gui library, and /usr/bin leads to it.
convert=$work/usr/lib/framory/framory-convert
[ -x "$convert" ] && [ "$(readlink "$work/usr/bin/framory-convert")" = ../lib/framory/framory-convert ] ||
  fail "framory-convert is not installed as /usr/bin/framory-convert -> ../lib/framory/framory-convert"
if readelf -d "$convert" | grep -E 'NEEDED.*libQt6(Widgets|Gui)'; then
  fail "framory-convert links a Qt Widgets or Gui library"
fi

# No package is named twice in Depends.
dup=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | sort | uniq -d)
[ -z "$dup" ] || fail "Depends names a package twice: $dup"
echo "$build/$deb"
