#!/bin/bash
# What the README's two commands install and take on a fresh minimal
# Debian 12: a debootstrap'ed system in a folder, the repository cloned
# into it (git first: a minimal system has none), then play.sh, then the
# packages test.sh adds and its build. Prints the packages apt-get
# installed and upgraded at each step, and the system's size (du -sx /,
# apt's downloaded files included) before and after, in GiB.
#
#   bench/fresh/measure_fresh.sh WORKDIR [MIRROR]
#
# Needs root, debootstrap and the network; WORKDIR gets about 6 GB. The
# repository's HEAD is what is measured.
set -eu -o pipefail
work=${1:?usage: measure_fresh.sh WORKDIR [MIRROR]}
mirror=${2:-http://deb.debian.org/debian}
root=$(cd "$(dirname "$0")/../.." && pwd)
target=$work/root
mkdir -p "$work"
if [ ! -x "$target/bin/sh" ]; then
    debootstrap --variant=minbase bookworm "$target" "$mirror" >"$work/debootstrap.log" 2>&1 ||
        { tail -20 "$work/debootstrap.log"; exit 1; }
fi
mountpoint -q "$target/proc" || mount -t proc proc "$target/proc"
mountpoint -q "$target/dev" || mount --bind /dev "$target/dev"
trap 'umount "$target/dev" "$target/proc" 2>/dev/null || true' EXIT
cp /etc/resolv.conf "$target/etc/resolv.conf"
in_root() { chroot "$target" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
gib() { in_root du -sx --block-size=1 / | awk '{ printf "%.2f GiB", $1 / 2^30 }'; }
# What dpkg's log says was installed and upgraded since the last call
# (the scripts run apt-get quietly, without its summary).
# The step's count is left in $count (not printed from a subshell, which
# would lose where the log was read up to).
logged=0
count=
counted() {
    local log=$target/var/log/dpkg.log
    count=$(tail -n +$((logged + 1)) "$log" | awk '$3 == "install" { n++ } $3 == "upgrade" { u++ }
        END { printf "%d installed, %d upgraded", n, u }')
    logged=$(wc -l <"$log")
}

counted
echo "fresh system: $(gib)"
in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends git ca-certificates \
    >"$work/git.log" 2>&1
counted
echo "git: $count, $(gib)"
rm -rf "$target/root/dulmar"
git -C "$root" bundle create "$work/head.bundle" HEAD >/dev/null 2>&1
cp "$work/head.bundle" "$target/root/head.bundle"
in_root git clone -q /root/head.bundle /root/dulmar
in_root sh -c 'cd /root/dulmar && scripts/play.sh --build-only' >"$work/play.log" 2>&1 ||
    { tail -20 "$work/play.log"; exit 1; }
counted
echo "play.sh --build-only: $count, $(gib)"
# test.sh's packages and build, without its test run.
# (common.sh finds the repository from $0, named here as test.sh is.)
in_root sh -c 'cd /root/dulmar && . scripts/common.sh &&
    install_missing $game_packages $test_packages $web_packages $web_test_packages &&
    configure_and_build -DDULMAR_TESTS=ON -DDULMAR_BENCH=ON' scripts/test.sh >"$work/test.log" 2>&1 ||
    { tail -20 "$work/test.log"; exit 1; }
counted
echo "test.sh's packages and build: $count, $(gib)"
