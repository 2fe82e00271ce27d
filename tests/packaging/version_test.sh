#!/bin/bash
# The project's version (CMake's project(VERSION), given as the first
# argument) is the one every shipped file names: the newest AppStream
# release, the newest Debian changelog entry and the manual page's footer.
# A new version fails here until its release notes are written; the
# release date must agree between AppStream and the changelog.
set -eu -o pipefail
version=${1:?usage: version_test.sh VERSION SOURCE_DIR}
src=${2:?usage: version_test.sh VERSION SOURCE_DIR}
metainfo=$src/data/io.github.dulmar.Dulmar.metainfo.xml
changelog=$src/packaging/changelog
manual=$src/data/dulmar.6

failures=0
check() {  # what, found
    if [ "$2" != "$version" ]; then
        echo "FAIL: $1 says '$2', the project is $version" >&2
        failures=$((failures + 1))
    fi
}

# AppStream lists the newest release first.
release=$(grep -m1 -o '<release [^>]*>' "$metainfo" || true)
check "the newest AppStream release" "$(sed -n 's/.* version="\([^"]*\)".*/\1/p' <<<"$release")"
release_date=$(sed -n 's/.* date="\([^"]*\)".*/\1/p' <<<"$release")

# dulmar (VERSION) unstable; urgency=medium ... -- NAME <MAIL>  DATE
check "the newest changelog entry" "$(sed -n '1s/^dulmar (\([^)]*\)).*/\1/p' "$changelog")"
trailer=$(grep -m1 '^ -- ' "$changelog" | sed 's/.*>  //')
changelog_date=$(date -u -d "$trailer" +%F 2>/dev/null || echo "'$trailer'")
if [ "$changelog_date" != "$release_date" ]; then
    echo "FAIL: the changelog dates the release $changelog_date, AppStream $release_date" >&2
    failures=$((failures + 1))
fi

# .TH DULMAR 6 DATE "Dulmar VERSION" "Games"
check "the manual page" "$(sed -n 's/^\.TH .*"Dulmar \([^"]*\)".*/\1/p' "$manual")"

[ "$failures" -eq 0 ] || exit 1
echo "version $version everywhere, released $release_date"
