# Sourced by the scripts here: the repository's root, the build folder
# (FRAMORY_BUILD_DIR, default build/), and the one way to get a current build.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${FRAMORY_BUILD_DIR:-$root/build}

# Installs what Framory needs, then configures and builds it.
install_and_build() {
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh"
}
