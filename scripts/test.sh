#!/bin/sh
# Installs what the game and its tests need, builds everything, and runs
# every test through CTest.
. "$(dirname "$0")/common.sh"
install_missing $game_packages $test_packages
configure_and_build -DDULMAR_TESTS=ON -DDULMAR_BENCH=ON
cd "$build"
ctest --output-on-failure --parallel "$(nproc)"
