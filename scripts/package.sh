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

# What Debian's checkers say: lintian must report no error, the menu entry
# and the AppStream file must validate.
lintian --fail-on error "$deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work"
desktop-file-validate "$work/usr/share/applications/org.framory.Framory.desktop"
appstreamcli validate --no-net "$work/usr/share/metainfo/org.framory.Framory.metainfo.xml"
# no shipped program or library may look for libraries in the build tree
if find "$work" -type f \( -perm -u+x -o -name '*.so*' \) -print0 |
    xargs -0 -r readelf -d 2>/dev/null | grep -E 'R(UN)?PATH' | grep -F "$build"; then
  echo "a shipped file carries a run path into the build folder" >&2
  exit 1
fi
echo "$build/$deb"
