#!/bin/bash
# Follows the README on a fresh clone of the committed tree: the play
# command of "Set up and play" (with --build-only, so that no game starts),
# then the commands of "Install from the package" up to the install itself,
# which is checked to name the package the steps made and, as root, to
# fetch it without apt's notice about a folder it cannot read, then the web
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

# The package steps run in one shell, so that a cd carries over; apt-get
# is replaced by writing down where it ran and its arguments (the package
# file's name expanded), and the install is checked below.
export DULMAR_README_APT=$tmp/apt-args
steps=$(sed -E 's/^(sudo )?apt-get /readme_apt_get /' <<<"$package")
grep -q '^readme_apt_get .*install' <<<"$steps" || fail "the package steps install nothing with apt-get: $package"
echo "$steps" | sed 's/^/+ /'
bash -eu -c 'readme_apt_get() { printf "%s\n" "$PWD" "$@" >"$DULMAR_README_APT"; }
'"$steps" >"$tmp/package.log" 2>&1 || fail "the package steps failed: $(tail -n 30 "$tmp/package.log")"

# apt-get's options (-o NAME=VALUE) and the files it was to install.
apt_options=() debs=()
{
    read -r apt_dir
    while read -r arg; do
        case $arg in
        install) ;;
        -o) read -r value; apt_options+=(-o "$value") ;;
        -o*) apt_options+=("$arg") ;;
        -*) fail "the README's apt-get has an option this test does not know: $arg" ;;
        *) debs+=("$(cd "$apt_dir" && realpath -e "$arg")") || fail "the install line names no file $arg" ;;
        esac
    done
} <"$DULMAR_README_APT"
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "the install line names not one package: '${debs[*]}'"
deb=${debs[0]}
dpkg-deb -c "$deb" >"$tmp/contents" || fail "dpkg-deb cannot read $deb"
grep -q '\./usr/games/dulmar$' "$tmp/contents" || fail "$deb has no /usr/games/dulmar"
# play.sh built neither tests nor benchmarks.
[ ! -e build/tests ] && [ ! -e build/bench ] || fail "play.sh's build made tests or benchmarks: $(ls build)"
echo "made $deb"

# The install, as far as apt fetches the package, from this clone in a
# folder only its owner can read, as a home folder is on Debian 12: apt
# says nothing about running unsandboxed (a notice it shows on a terminal,
# and here with quiet=0). Root only, and nothing is installed.
[ "$(stat -c %a "$tmp")" = 700 ] || fail "the clone's folder $tmp is not private"
if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "+ apt-get ${apt_options[*]} install --download-only $deb"
    apt-get "${apt_options[@]}" install --download-only -y -o quiet=0 "$deb" >"$tmp/apt.log" 2>&1 ||
        fail "apt-get cannot fetch $deb: $(tail -n 20 "$tmp/apt.log")"
    ! grep -a 'unsandboxed' "$tmp/apt.log" || fail "the README's install line is not quiet in a private folder"
else
    echo "not root: the install line's fetch is not tried"
fi

# The README's third command, for the web page, with --build-only so that
# no server starts; where Emscripten is installed.
web=$(block "Set up and play" | sed 's/ *#.*//' | grep -m1 '^scripts/web\.sh$') ||
    fail "no line scripts/web.sh in the README's \"Set up and play\""
if command -v em++ >/dev/null; then
    echo "+ $web --build-only"
    $web --build-only >"$tmp/web.log" 2>&1 || fail "$web failed: $(tail -n 30 "$tmp/web.log")"
    for f in index.html dulmar.js page.js; do
        [ -s "build-web/web/$f" ] || fail "$web made no build-web/web/$f"
    done
    grep -q "127.0.0.1" scripts/web.sh || fail "scripts/web.sh serves beyond this machine"
else
    echo "em++ is not installed: the web page's step is left out"
fi
echo "ok"
