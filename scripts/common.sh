# Shared by play.sh and test.sh: install what a fresh Debian 12 lacks, then
# configure and build into build/ (or $DULMAR_BUILD_DIR).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${DULMAR_BUILD_DIR:-$here/build}

# What the build and the tests need, all from Debian's own packages.
packages="cmake ninja-build g++ pkg-config qt6-base-dev libxcb1-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils x11-apps imagemagick fonts-dejavu-core python3
  clang libclang-rt-14-dev valgrind
  desktop-file-utils appstream dpkg-dev lintian file man-db"

install_missing() {
    missing=""
    for p in $packages $*; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
            missing="$missing $p"
        fi
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    sudo=""
    if [ "$(id -u)" != 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Not root and no sudo: as root, run apt-get install$missing" >&2
            exit 1
        fi
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

# configure_and_build [TARGET]: one build type for playing and testing, so
# switching between the two never rebuilds everything.
configure_and_build() {
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build "$build" --parallel "$(nproc)" ${1:+--target "$1"}
}
