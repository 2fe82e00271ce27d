#!/bin/sh
# Installs what is missing, builds, and starts the game.
. "$(dirname "$0")/common.sh"
install_missing
configure_and_build dulmar
exec "$build/src/shell/dulmar"
