#!/bin/bash
# Builds the Debian package from a build directory with CPack, looks inside
# it, has lintian find nothing to say about it, even for information, and
# starts the program from the unpacked package in its own X server. Nothing
# is installed on the machine: the package is unpacked into a temporary
# directory. A build made without the hardening flags (debug, sanitizers)
# is said to be "unhardened" and is let off the hardening checks alone.
set -u
build=${1:?usage: deb_package_test.sh BUILD_DIR hardened|unhardened}
kind=${2:-hardened}
for tool in cpack dpkg-deb Xvfb xdotool lintian readelf; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

. "$(dirname "$0")/../support/xvfb-lib.sh"

# Into a directory of its own, so that a package the developer made by hand
# in the build directory is left alone.
(cd "$build" && cpack -G DEB --config CPackConfig.cmake -B "$tmp/out") >"$tmp/cpack.log" 2>&1 ||
    fail "cpack failed: $(cat "$tmp/cpack.log")"
debs=("$tmp"/out/dulmar_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single dulmar_*.deb: $(ls "$tmp/out")"
deb=${debs[0]}
echo "package: $(basename "$deb")"

failures=0
check() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dulmar ] || check "Package is '$(field Package)'"
[ "$(field Section)" = games ] || check "Section is '$(field Section)', not games"
[ -n "$(field Maintainer)" ] || check "no Maintainer"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || check "Architecture is '$(field Architecture)'"
depends=$(field Depends)
echo "Depends: $depends"
# The libraries the program links, the plugins Qt loads to reach X and a
# Wayland compositor, and the one Qt release whose platform interface the
# program reads.
names=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
for dep in libqt6widgets6 libqt6gui6 libqt6core6 libxcb1 libwayland-client0 libc6 libstdc++6 qt6-qpa-plugins \
    qt6-wayland qt6-base-abi; do
    grep -Fqx "$dep" <<<"$names" || check "Depends lacks $dep"
done
qt_release=$(dpkg-query -W -f='${Version}' libqt6gui6 2>/dev/null | sed 's/[+~-].*//')
if [ -n "$qt_release" ]; then
    grep -Fq "qt6-base-abi (= $qt_release)" <<<"$depends" || check "Depends does not hold qt6-base-abi to $qt_release"
fi

# The files, where a desktop looks for them.
dpkg-deb -c "$deb" | awk '{ print $1, $6 }' >"$tmp/contents"
has() {  # mode-pattern path
    grep -Eq "^$1 \./$2\$" "$tmp/contents" || check "no $2 (mode $1) in the package"
}
id=io.github.dulmar.Dulmar
# Debian keeps games in /usr/games.
has '-rwxr-xr-x' usr/games/dulmar
has '-rw-r--r--' "usr/share/applications/$id.desktop"
has '-rw-r--r--' "usr/share/metainfo/$id.metainfo.xml"
has '-rw-r--r--' "usr/share/mime/packages/$id.xml"
for size in 16 32 48 64 128 256; do
    has '-rw-r--r--' "usr/share/icons/hicolor/${size}x$size/apps/$id.png"
done
has '-rw-r--r--' "usr/share/icons/hicolor/scalable/apps/$id.svg"
has '-rw-r--r--' usr/share/man/man6/dulmar.6.gz
has '-rw-r--r--' usr/share/doc/dulmar/copyright
has '-rw-r--r--' usr/share/doc/dulmar/changelog.gz
# Nothing that belongs to the build or the tests, and no lintian override:
# the package is clean without one.
others=$(grep -vE '^d' "$tmp/contents" |
    grep -vE '\./usr/(games/dulmar|share/(applications|metainfo|mime/packages|icons/hicolor|man/man6|doc/dulmar)/)')
[ -z "$others" ] || check "unexpected files in the package: $others"

# Unpacked, the files are what they claim to be.
root="$tmp/root"
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
gzip -t "$root/usr/share/man/man6/dulmar.6.gz" || check "the manual page is not gzipped"
if command -v man >/dev/null; then
    man -l "$root/usr/share/man/man6/dulmar.6.gz" 2>/dev/null | grep -q "dulmar - pocket billiards" ||
        check "the manual page does not render its NAME line"
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/$id.desktop" || check "the desktop entry is not valid"
fi
# By its full path: /usr/games is not on every PATH; with the file it opens.
grep -qx "Exec=/usr/games/dulmar %f" "$root/usr/share/applications/$id.desktop" ||
    check "the desktop entry does not start /usr/games/dulmar: $(grep Exec= "$root/usr/share/applications/$id.desktop")"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || check "the desktop entry does not name the icon $id"
for size in 16 32 48 64 128 256; do
    got=$(/usr/bin/identify -format '%wx%h' "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" 2>/dev/null)
    [ "$got" = "${size}x$size" ] || check "the ${size}x$size icon is '$got'"
done
if file --version >/dev/null 2>&1; then
    file -b "$root/usr/games/dulmar" | grep -q ", stripped" || check "the program is not stripped"
fi
# Built with Debian's hardening flags, and without the compiler's note.
if [ "$kind" = hardened ]; then
    readelf -d "$root/usr/games/dulmar" | grep -q 'FLAGS.*BIND_NOW' || check "the program is not linked with -z now"
    readelf -s --wide "$root/usr/games/dulmar" | grep -q '__[a-z_]*_chk' || check "the program calls no fortified libc function"
fi
! readelf -S --wide "$root/usr/games/dulmar" | grep -q ' \.comment ' || check "the program keeps a .comment section"
# The package's version is the project's, as its changelog says.
version=$(zcat "$root/usr/share/doc/dulmar/changelog.gz" | sed -n '1s/^dulmar (\([^)]*\)).*/\1/p')
[ "$(field Version)" = "$version" ] || check "Version is '$(field Version)', the changelog's is '$version'"

# Not one tag, information included.
lintian --info --display-info --tag-display-limit 0 "$deb" >"$tmp/lintian.log" 2>&1
lintian_status=$?
tags=$(grep -v "running with root privileges" "$tmp/lintian.log")
if [ "$kind" != hardened ]; then
    echo "an unhardened build: lintian's hardening tags are let pass"
    tags=$(grep -E '^[EWIPX]: ' <<<"$tags" | grep -vE '^[EWIPX]: dulmar: hardening-' || true)
fi
[ "$lintian_status" -eq 0 ] && [ -z "$tags" ] || check "lintian (status $lintian_status) says: $tags"
[ "$failures" -eq 0 ] || fail "$failures check(s) of the package failed"
echo "package contents: ok"

# The unpacked program starts and shows its window, with its icon.
xvfb_start 1024x768x24
dulmar_start "$root/usr/games/dulmar"  # sets win, X Y WIDTH HEIGHT
[ "$WIDTH" -eq 483 ] || fail "the packaged dulmar's window is $WIDTH pixels wide, not 483"
if command -v xprop >/dev/null; then
    xprop -id "$win" _NET_WM_ICON | grep -q "Icon (32 x 32)" || fail "the window carries no 32 x 32 icon"
fi
echo "the packaged program shows its window"
echo "ok"
