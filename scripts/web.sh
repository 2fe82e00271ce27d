#!/bin/sh
# Installs what the web page needs, builds it into build-web/web/ and serves
# it on this machine only, for a try in a browser: http://127.0.0.1:8000/
# (another port: scripts/web.sh 8080; build only: scripts/web.sh --build-only).
# Any static file server can serve the folder; nothing in it calls home.
. "$(dirname "$0")/common.sh"
install_missing $web_packages
cd "$here"
cmake --preset web >/dev/null
cmake --build --preset web
[ "${1:-}" = "--build-only" ] && exit 0
port=${1:-8000}
echo "Dulmar: http://127.0.0.1:$port/ (Ctrl+C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$here/build-web/web" "$port"
