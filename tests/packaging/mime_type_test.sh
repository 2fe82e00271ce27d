#!/bin/bash
# The replay file type as a desktop reads it, from the package's own files
# put in a temporary XDG_DATA_HOME: a .dulmar file, and a replay by its
# first line whatever its name, are application/x-dulmar-replay; other
# text is not; and opening a replay starts the desktop entry's program with
# the file. (GLib would pass the file even without Exec's %f, which
# deb_package_test.sh checks in the installed entry.)
set -eu -o pipefail
src=${1:?usage: mime_type_test.sh SOURCE_DIR}
for tool in update-mime-database update-desktop-database gio; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed" >&2; exit 77; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
id=io.github.dulmar.Dulmar

export XDG_DATA_HOME=$tmp/data XDG_DATA_DIRS=/usr/share XDG_CONFIG_HOME=$tmp/config
mkdir -p "$XDG_DATA_HOME/mime/packages" "$XDG_DATA_HOME/applications" "$tmp/bin" "$tmp/files"
cp "$src/data/$id.mime.xml" "$XDG_DATA_HOME/mime/packages/$id.xml"
update-mime-database "$XDG_DATA_HOME/mime"
cp "$src/data/$id.desktop" "$XDG_DATA_HOME/applications/"
update-desktop-database "$XDG_DATA_HOME/applications"
# A stand-in for the program, on the PATH, that notes what it was given.
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/args"\n' "$tmp" >"$tmp/bin/dulmar"
chmod +x "$tmp/bin/dulmar"
export PATH=$tmp/bin:$PATH

replay='dulmar-replay 1
rules 1
end 0'
failures=0
# name, content, the type wanted
while IFS='|' read -r name content want; do
    printf '%s\n' "${content//\\n/$'\n'}" >"$tmp/files/$name"
    got=$(gio info -a standard::content-type "$tmp/files/$name" | sed -n 's/^ *standard::content-type: //p')
    if [ "$got" = "$want" ]; then
        echo "ok: $name is $got"
    else
        echo "FAIL: $name is '$got', wanted $want" >&2
        failures=$((failures + 1))
    fi
done <<ROWS
game.dulmar|${replay//$'\n'/\\n}|application/x-dulmar-replay
replay-without-extension|${replay//$'\n'/\\n}|application/x-dulmar-replay
replay.txt|${replay//$'\n'/\\n}|text/plain
notes|dulmar-replayed as text|text/plain
ROWS
[ "$failures" -eq 0 ] || fail "$failures file(s) typed wrongly"

handlers=$(gio mime application/x-dulmar-replay)
grep -q "Default application .*: $id.desktop" <<<"$handlers" || fail "the desktop entry does not take replays:
$handlers"
gio open "$tmp/files/game.dulmar"
for _ in $(seq 50); do [ -s "$tmp/args" ] && break; sleep 0.1; done
[ "$(cat "$tmp/args" 2>/dev/null)" = "$tmp/files/game.dulmar" ] ||
    fail "opening a replay started the program with '$(cat "$tmp/args" 2>/dev/null)'"
echo "ok"
