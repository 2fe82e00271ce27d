# Shared by play.sh and test.sh: install what a fresh Debian 12 lacks, then
# configure and build into build/ (or $DULMAR_BUILD_DIR).
set -eu

here=$(cd "$(dirname "$0")/.." && pwd)
build=${DULMAR_BUILD_DIR:-$here/build}

# What building, playing and packaging the game needs, all from Debian's own
# packages: Qt with its SVG module (the theme icons are drawn from an SVG
# file at build time) and the X11 pieces the program talks to itself; the
# xkbcommon headers only so that Qt's CMake files find what they look for;
# a font for the texts; man-db, which shows the manual page (a minimal
# system has none); dpkg-dev and file for the hardening flags and
# for CPack's Debian package; Qt's Wayland plugin, so that a Wayland desktop
# runs the game natively, with what the program needs to talk to the
# compositor itself (Qt's platform interface, libwayland, xdg-shell).
game_packages="cmake ninja-build g++ pkg-config qt6-base-dev qt6-svg-dev
  libxcb1-dev libxkbcommon-dev libgl-dev fonts-dejavu-core man-db dpkg-dev file
  qt6-wayland qt6-base-private-dev libwayland-dev wayland-protocols"

# What the tests and benchmarks add: GoogleTest and Benchmark, an X server
# with the tools that drive and photograph it, clang's fuzzer and
# sanitizer runtime, clang-format for the layout check, flake8 for the
# Python check and ESLint for the JavaScript one, the desktop's
# validators, lintian, man, git for the test that follows the README
# from a fresh clone, shared-mime-info and GLib's gio for the replay file
# type, a Wayland compositor with a headless back end, the accessibility
# bus with Python's client for it (what a screen reader hears), and
# the cross compilers for 64-bit ARM and 32-bit x86 with qemu-user to run
# what they build.
test_packages="libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick python3
  clang libclang-rt-14-dev clang-format flake8 eslint
  desktop-file-utils appstream lintian man-db git shared-mime-info libglib2.0-bin
  weston g++-aarch64-linux-gnu g++-i686-linux-gnu qemu-user
  at-spi2-core dbus python3-pyatspi"

# What the web page needs: Emscripten (it brings Node.js and its system
# libraries ready built), and fontTools with Brotli to cut the desktop's
# font down to the page's characters.
web_packages="cmake ninja-build emscripten fonttools python3-brotli fonts-dejavu-core python3"

# What testing the page adds: two headless browsers, Chromium driven
# through its DevTools protocol and Firefox ESR through WebDriver BiDi, both
# by one WebSocket client.
web_test_packages="chromium firefox-esr python3-websocket"

# install_missing PACKAGE...: apt-get installs those not yet installed,
# through sudo when not run as root.
install_missing() {
    missing=""
    for p in "$@"; do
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
    # No questions: sudo clears the environment, so the front end is set
    # by env behind it, where apt-get and debconf see it.
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing
}

# configure_and_build CMAKE_OPTION...: one build type for playing and
# testing, so switching between the two never rebuilds what both build.
configure_and_build() {
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build "$build" --parallel "$(nproc)"
}
