#!/bin/sh
# Every JavaScript file of the tree read by ESLint's recommended rules
# (tests/eslint.json): the page's script as the build joins its parts,
# its service worker (its template's placeholders filled in), and the
# other scripts of the page, the driver and the benchmarks:
#   tests/check_javascript.sh SOURCE_DIR
# Exits 77 (skipped) when Debian's eslint is not installed.
set -eu
root=${1:?usage: check_javascript.sh SOURCE_DIR}
if ! command -v eslint >/dev/null; then
    echo "eslint is not installed: skipped"
    exit 77
fi
cd "$root"
# Debian's eslint finds its own modules where Debian keeps Node's, whichever
# node runs it; its default report needs a module Debian leaves out.
export NODE_PATH=/usr/share/nodejs
lint() { eslint --no-eslintrc -c tests/eslint.json -f unix "$@"; }
files=$(git ls-files '*.js' 2>/dev/null || find src tools tests bench -name '*.js')
# shellcheck disable=SC2086
lint $(printf '%s\n' $files | grep -v '^src/web/page/')
sed 's/@HASH@/0/; s/@FILES@/[]/' src/web/sw.js.in | lint --stdin --stdin-filename src/web/sw.js
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# With the compiled calls' side, as the build makes it from their list.
python3 src/web/make_calls.py src/web/calls.txt "$tmp/calls.h" "$tmp/exports.txt" "$tmp/calls.js"
python3 src/web/join_script.py "$tmp/page.js" src/web/page/main.js "$tmp/calls.js" \
    $(ls src/web/page/*.js | grep -v '/main\.js$')
lint --stdin --stdin-filename src/web/page.js <"$tmp/page.js"
