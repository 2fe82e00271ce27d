#!/bin/sh
# Installs what building and playing need, builds the game without its
# tests and benchmarks, and starts it. With --build-only it stops after the
# build, which leaves build/ ready for `cpack -G DEB`.
. "$(dirname "$0")/common.sh"
build_only=false
case "${1-}" in
    "") ;;
    --build-only) build_only=true ;;
    *) echo "usage: play.sh [--build-only]" >&2; exit 2 ;;
esac
install_missing $game_packages
configure_and_build -DDULMAR_TESTS=OFF -DDULMAR_BENCH=OFF
$build_only && exit 0
exec "$build/src/shell/dulmar"
