#!/bin/bash
# need.sh FILE COMMAND...: runs COMMAND where FILE exists, else skips (77):
# the web tests run only after the web build made what they test.
set -eu
file=$1
shift
[ -e "$file" ] || { echo "SKIP: $file was not built (Emscripten missing?)"; exit 77; }
exec "$@"
