#!/bin/sh
# Installs what is missing, builds, and runs every test through CTest.
. "$(dirname "$0")/common.sh"
install_missing
configure_and_build
cd "$build"
ctest --output-on-failure --parallel "$(nproc)"
