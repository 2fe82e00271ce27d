#!/bin/bash
# A package built twice is the same package: two copies of the source, in
# folders of different names and depths, with different file times, are
# each configured, built (the game alone, as play.sh builds it) and
# packaged with CPack at different moments under a different umask and time
# zone; the two .deb files must be byte for byte the same. Where they are
# not, it says which member and which files differ.
#
# Given BUILD_DIR, a finished build of SOURCE_DIR configured as the package
# is built (the caller's CTest build), the package made from it is the
# first of the two: one build of the game instead of two, and still two
# folders, two moments, two umasks. DULMAR_CXX, where set, is the compiler
# the copies are built with (the caller's own).
set -eu -o pipefail
src=${1:?usage: reproducible_test.sh SOURCE_DIR [BUILD_DIR]}
built=${2:-}
cmake=${CMAKE:-cmake}
cpack=${CPACK:-cpack}
for tool in "$cmake" "$cpack" dpkg-deb ninja; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The source as a tarball has it: no .git, no build trees.
copy() {  # DEST
    mkdir -p "$1"
    tar -C "$src" --exclude=./.git --exclude='./build*' --exclude=./out \
        --exclude=__pycache__ -cf - . | tar -C "$1" -xf -
}
first=$tmp/a/dulmar
second=$tmp/another-folder/deeper/dulmar-source
[ -n "$built" ] || copy "$first"
copy "$second"
find "$second" -exec touch -h -d '2001-02-03 04:05:06' {} +

# Configured and built under the caller's umask, packaged under 022 as
# dpkg-buildpackage does: CPack gives the .deb's own ar members the modes
# its umask leaves (what is inside is checked under another umask below).
build() {  # SOURCE
    "$cmake" -S "$1" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        ${DULMAR_CXX:+"-DCMAKE_CXX_COMPILER=$DULMAR_CXX"} \
        -DDULMAR_TESTS=OFF -DDULMAR_BENCH=OFF >"$1/configure.log" 2>&1 ||
        fail "configuring $1 failed: $(tail -n 30 "$1/configure.log")"
    nice -n 10 "$cmake" --build "$1/build" --parallel 2 >"$1/build.log" 2>&1 ||
        fail "building $1 failed: $(tail -n 30 "$1/build.log")"
    (cd "$1/build" && umask 022 && "$cpack" -G DEB) >"$1/cpack.log" 2>&1 ||
        fail "cpack in $1 failed: $(tail -n 30 "$1/cpack.log")"
    debs=("$1"/build/dulmar_*.deb)
    [ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single dulmar_*.deb in $1/build"
}
if [ -n "$built" ]; then
    # Into a folder of its own, as deb_package_test.sh does.
    echo "packaging the build in $built"
    mkdir -p "$first/build"
    (cd "$built" && umask 022 && TZ=UTC "$cpack" -G DEB --config CPackConfig.cmake -B "$first/build") \
        >"$tmp/cpack-built.log" 2>&1 || fail "cpack in $built failed: $(tail -n 30 "$tmp/cpack-built.log")"
else
    echo "building in $first"
    (umask 022 && TZ=UTC build "$first")
fi
echo "building in $second"
(umask 002 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 build "$second")
a=$(echo "$first"/build/dulmar_*.deb)
b=$(echo "$second"/build/dulmar_*.deb)
[ "$(basename "$a")" = "$(basename "$b")" ] || fail "the packages are named $(basename "$a") and $(basename "$b")"

if cmp -s "$a" "$b"; then
    echo "$(basename "$a"): the same $(stat -c %s "$a") bytes from both copies ($(sha256sum <"$a" | cut -c1-16))"
    # Packaged again under a umask that leaves folders group-writable:
    # the files and folders inside, their modes and times, are the same.
    (cd "$second/build" && umask 002 && "$cpack" -G DEB -B "$tmp/umask002") >"$tmp/cpack002.log" 2>&1 ||
        fail "cpack under umask 002 failed: $(tail -n 30 "$tmp/cpack002.log")"
    c=$(echo "$tmp"/umask002/dulmar_*.deb)
    for part in --ctrl-tarfile --fsys-tarfile; do
        cmp -s <(dpkg-deb "$part" "$a") <(dpkg-deb "$part" "$c") ||
            fail "packaged under umask 002, dpkg-deb $part differs: $(diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$c") | head -n 20)"
    done
    echo "packaged under umask 002: the same control and data archives"
    exit 0
fi

# What differs: the ar members, their tar listings, then the files.
echo "FAIL: the two builds of $(basename "$a") differ" >&2
[ -z "$built" ] || echo "(the first is the package of $built: built from the source as it is now?)" >&2
for deb in "$a" "$b"; do
    echo "-- $deb: ar members"; ar tv "$deb" 2>/dev/null || true
done
diff <(dpkg-deb -I "$a") <(dpkg-deb -I "$b") || true
diff <(dpkg-deb -c "$a") <(dpkg-deb -c "$b") || true
dpkg-deb -x "$a" "$tmp/x1" && dpkg-deb -x "$b" "$tmp/x2"
diff -rq "$tmp/x1" "$tmp/x2" || true
for f in $(cd "$tmp/x1" && find . -type f); do
    cmp -s "$tmp/x1/$f" "$tmp/x2/$f" && continue
    for p in "$first" "$second" ${built:+"$built" "$src"}; do
        grep -aq "$p" "$tmp/x1/$f" "$tmp/x2/$f" && echo "$f holds the build path $p"
    done
done
exit 1
