#!/bin/sh
# Installs what the game and its tests need, builds everything, and runs
# every test through CTest (which also builds the web page into build/web-build/
# and tests it in a headless browser).
. "$(dirname "$0")/common.sh"
install_missing $game_packages $test_packages $web_packages $web_test_packages
configure_and_build -DDULMAR_TESTS=ON -DDULMAR_BENCH=ON
cd "$build"
ctest --output-on-failure --parallel "$(nproc)"
