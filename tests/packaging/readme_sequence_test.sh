#!/bin/bash
# Follows the README on a fresh clone of the committed tree: the play
# command of "Set up and play" (with --build-only, so that no game starts),
# then the commands of "Install from the package" up to the install itself,
# which is only checked to name the package the steps made, then the web
# page's command (with --build-only, so that no server starts). The commands
# are read from the README, so that it cannot drift from what works.
set -eu -o pipefail
src=${1:?usage: readme_sequence_test.sh SOURCE_DIR}
command -v git >/dev/null || { echo "git is not installed: skipped"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

git clone -q "$src" "$tmp/dulmar" || fail "cannot clone $src"
cd "$tmp/dulmar"
echo "following the README of $(git log -1 --format='%h %s')"

# The lines of the first ```sh block under the heading "## TITLE".
block() {
    awk -v title="## $1" '
        $0 == title { inside = 1; next }
        inside && /^## / { exit }
        inside && /^```sh/ { code = 1; next }
        code && /^```/ { exit }
        code { print }' README.md
}

play=$(block "Set up and play" | sed 's/ *#.*//' | grep -m1 '^scripts/play\.sh$') ||
    fail "no line scripts/play.sh in the README's \"Set up and play\""
package=$(block "Install from the package")
[ -n "$package" ] || fail "no commands in the README's \"Install from the package\""

# The clone's own build directory, not one the caller set.
unset DULMAR_BUILD_DIR
echo "+ $play --build-only"
$play --build-only >"$tmp/play.log" 2>&1 || fail "$play failed: $(tail -n 30 "$tmp/play.log")"

# The package steps run in one shell, so that a cd carries over; the
# install line is replaced by writing down the files it would install.
export DULMAR_README_DEBS=$tmp/debs
steps=$(sed -E 's/^(sudo )?apt-get install (.*)$/realpath -e \2 >"$DULMAR_README_DEBS"/' <<<"$package")
grep -q '^realpath' <<<"$steps" || fail "the package steps install nothing with apt-get: $package"
echo "$steps" | sed 's/^/+ /'
bash -eu -c "$steps" >"$tmp/package.log" 2>&1 || fail "the package steps failed: $(tail -n 30 "$tmp/package.log")"

debs=$(cat "$DULMAR_README_DEBS")
[ "$(wc -l <<<"$debs")" -eq 1 ] && [ -f "$debs" ] || fail "the install line names not one package: '$debs'"
dpkg-deb -c "$debs" >"$tmp/contents" || fail "dpkg-deb cannot read $debs"
grep -q '\./usr/games/dulmar$' "$tmp/contents" || fail "$debs has no /usr/games/dulmar"
# play.sh built neither tests nor benchmarks.
[ ! -e build/tests ] && [ ! -e build/bench ] || fail "play.sh's build made tests or benchmarks: $(ls build)"
echo "made $debs"

# The README's third command, for the web page, with --build-only so that
# no server starts; where Emscripten is installed.
web=$(block "Set up and play" | sed 's/ *#.*//' | grep -m1 '^scripts/web\.sh$') ||
    fail "no line scripts/web.sh in the README's \"Set up and play\""
if command -v em++ >/dev/null; then
    echo "+ $web --build-only"
    $web --build-only >"$tmp/web.log" 2>&1 || fail "$web failed: $(tail -n 30 "$tmp/web.log")"
    for f in index.html dulmar.js page.js dulmar.css; do
        [ -s "build-web/web/$f" ] || fail "$web made no build-web/web/$f"
    done
    grep -q "127.0.0.1" scripts/web.sh || fail "scripts/web.sh serves beyond this machine"
else
    echo "em++ is not installed: the web page's step is left out"
fi
echo "ok"
