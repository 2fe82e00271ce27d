#!/bin/bash
# scripts/common.sh's install_missing, as root and through sudo, with
# stand-ins for id, sudo, dpkg-query and apt-get on the PATH: apt-get
# install must see DEBIAN_FRONTEND=noninteractive both ways (sudo clears the
# environment, as the real one does by default) and be asked for the
# missing packages alone.
set -eu -o pipefail
src=${1:?usage: install_missing_test.sh SOURCE_DIR}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir "$tmp/bin"
stub() { printf '#!/bin/sh\n%s\n' "$2" >"$tmp/bin/$1"; chmod +x "$tmp/bin/$1"; }
stub id 'echo "$FAKE_UID"'
# sudo's env_reset: only a safe PATH goes through.
stub sudo 'exec env -i PATH="$PATH" "$@"'
# Installed already: "present".
stub dpkg-query 'case "$*" in *present*) echo "install ok installed" ;; *) exit 1 ;; esac'
stub apt-get "echo \"\${DEBIAN_FRONTEND:-unset} \$*\" >>$tmp/apt.log"

failures=0
for uid in 0 1000; do
    : >"$tmp/apt.log"
    (
        export PATH="$tmp/bin:$PATH" FAKE_UID=$uid
        unset DEBIAN_FRONTEND
        . "$src/scripts/common.sh"
        install_missing present wanted-one wanted-two
    ) >"$tmp/out.log" 2>&1 || fail "install_missing as uid $uid failed: $(cat "$tmp/out.log")"
    echo "as uid $uid, apt-get ran:"
    sed 's/^/  /' "$tmp/apt.log"
    [ "$(wc -l <"$tmp/apt.log")" -eq 2 ] || { echo "FAIL: not an update and an install" >&2; failures=$((failures + 1)); }
    if grep ' install ' "$tmp/apt.log" | grep -v '^noninteractive ' >&2; then
        echo "FAIL: as uid $uid, apt-get ran without DEBIAN_FRONTEND=noninteractive" >&2
        failures=$((failures + 1))
    fi
    grep -q '^noninteractive install .* wanted-one wanted-two$' "$tmp/apt.log" && ! grep -q present "$tmp/apt.log" ||
        { echo "FAIL: as uid $uid, apt-get was not asked for just the missing packages" >&2; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] || exit 1
echo ok
