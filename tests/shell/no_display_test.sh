#!/bin/bash
# Whatever platform Qt ends up trying, a failure to open it is one line on
# stderr naming the platform and the display, and exit status 1: no abort,
# no core dump. Whatever Qt can open runs. Each row gives the environment,
# the arguments, and either "runs" or the text the line must hold.
set -eu -o pipefail
bin=${1:?usage: no_display_test.sh PATH_TO_DULMAR}

# Display numbers that no X server holds.
free=99
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
other=$((free + 1))
while [ -e "/tmp/.X11-unix/X$other" ] || [ -e "/tmp/.X$other-lock" ]; do other=$((other + 1)); done

# One X server that does answer, for the rows where a reachable DISPLAY must
# not hide an unreachable -display; those rows are left out without Xvfb.
live=
if command -v Xvfb >/dev/null; then
    . "$(dirname "$0")/../support/xvfb-lib.sh"
    xvfb_start 640x480x24
    live=$DISPLAY
    unset DISPLAY
fi

# An empty runtime folder of the test's own: no Wayland compositor listens
# in it, whatever the desktop the test runs on. Its path is short, as the
# line shows no more than 40 bytes of it.
runtime=$(mktemp -d /tmp/dulmar.XXXXXX)
trap 'rm -rf "$runtime"; if [ -n "$live" ]; then _xvfb_cleanup; fi' EXIT
no_compositor="no Wayland compositor answers at '$runtime/wayland-0' (platform 'wayland')"

status=0
check() {  # name, want ("runs" or text of the line), then VAR=value ... -- args ...
    local name=$1 want=$2
    shift 2
    local settings=()
    while [ "$1" != "--" ]; do settings+=("$1"); shift; done
    shift
    local err rc=0 lines
    err=$(env -u DISPLAY -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE XDG_RUNTIME_DIR="$runtime" "${settings[@]}" \
        timeout 3 "$bin" "$@" 2>&1 >/dev/null) || rc=$?
    lines=$(printf '%s' "$err" | grep -c . || true)
    if [ "$want" = runs ]; then
        # Still running when timeout stopped it (124), with no failure line.
        if [ "$rc" -ne 124 ] || [[ $err == *"dulmar:"* ]]; then
            echo "FAIL ($name): wanted it to run; status $rc:" >&2
            printf '%s\n' "$err" >&2
            status=1
        else
            echo "ok ($name): runs"
        fi
    elif [ "$rc" -ne 1 ]; then
        echo "FAIL ($name): exit status $rc, wanted 1:" >&2
        printf '%s\n' "$err" >&2
        status=1
    elif [ "$lines" -ne 1 ] || [[ $err != "dulmar: cannot open a display: "* ]] || [[ $err != *"$want"* ]]; then
        echo "FAIL ($name): stderr was not one 'dulmar: cannot open a display' line with '$want':" >&2
        printf '%s\n' "$err" >&2
        status=1
    else
        echo "ok ($name): $err"
    fi
}

xcb_unset="DISPLAY is not set (platform 'xcb')"
xcb_free="no X server answers at ':$free' (platform 'xcb')"
xcb_other="no X server answers at ':$other' (platform 'xcb')"

check "DISPLAY unset" "$xcb_unset" --
check "DISPLAY empty" "$xcb_unset" DISPLAY= --
check "no server at the DISPLAY" "$xcb_free" DISPLAY=":$free" --
check "xcb named" "$xcb_free" DISPLAY=":$free" QT_QPA_PLATFORM=xcb --
check "xcb in upper case" "$xcb_free" DISPLAY=":$free" QT_QPA_PLATFORM=XCB --
check "a list that ends in xcb" "no platform plugin 'nosuch'; $xcb_unset" "QT_QPA_PLATFORM=nosuch;xcb" --
check "wayland, then xcb" "$no_compositor; $xcb_unset" "QT_QPA_PLATFORM=wayland;xcb" --
# Wayland without a compositor: the socket libwayland looked for, named as
# it finds it (WAYLAND_DISPLAY, wayland-0 when unset, in XDG_RUNTIME_DIR
# unless a full path); a Wayland session falls back to X11, named too.
check "wayland named, no compositor" "$no_compositor" QT_QPA_PLATFORM=wayland --
check "wayland-egl named, no compositor" "no Wayland compositor answers at '$runtime/wayland-0' (platform 'wayland-egl')" QT_QPA_PLATFORM=wayland-egl --
check "WAYLAND_DISPLAY without its socket" "no Wayland compositor answers at '$runtime/wayland-$free' (platform 'wayland')" \
    QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="wayland-$free" --
check "WAYLAND_DISPLAY as a full path without a socket" "no Wayland compositor answers at '/nonexistent/wayland-$free'" \
    QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="/nonexistent/wayland-$free" --
check "a Wayland session without its socket" \
    "no Wayland compositor answers at '$runtime/wayland-$free' (platform 'wayland'); $xcb_free" \
    XDG_SESSION_TYPE=wayland WAYLAND_DISPLAY="wayland-$free" DISPLAY=":$free" --
# libwayland's own complaint about the runtime folder is not a second line.
check "wayland without XDG_RUNTIME_DIR" "no Wayland socket: XDG_RUNTIME_DIR is not set or not a full path (platform 'wayland')" \
    QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR= --
check "wayland with a relative XDG_RUNTIME_DIR" 'no Wayland socket: XDG_RUNTIME_DIR' \
    QT_QPA_PLATFORM=wayland XDG_RUNTIME_DIR=run --
check "an unknown platform" "no platform plugin 'nosuch'" QT_QPA_PLATFORM=nosuch --
# Settings and arguments are quoted: first 40 bytes, control bytes and
# invalid UTF-8 as \xNN, so that the line stays one line. Qt gives the
# platform's name in lower case.
check "a platform with a quote and a newline" "no platform plugin 'no\"pe\\x0ainjected'" \
    QT_QPA_PLATFORM=$'no"pe\nINJECTED' --
check "a DISPLAY with an escape and a newline" "no X server answers at '\\x1b[31m:$free\\x0ax' (platform 'xcb')" \
    DISPLAY=$'\e[31m:'"$free"$'\nx' --
check "a 100 kB DISPLAY" "no X server answers at '$(printf ':%.0s' {1..40})'... (platform 'xcb')" \
    DISPLAY="$(head -c 100000 /dev/zero | tr '\0' :)" --
# Qt has read the environment's bytes into text before the line is made:
# invalid UTF-8 there shows as the replacement character (an argument with
# it is refused before Qt reads it).
check "invalid UTF-8 in DISPLAY" "no X server answers at ':$free"$'\xef\xbf\xbd'"' (platform 'xcb')" DISPLAY=$':'"$free"$'\xff' --
check "-platform xcb over offscreen" "$xcb_free" DISPLAY=":$free" QT_QPA_PLATFORM=offscreen -- -platform xcb
check "--platform xcb over offscreen" "$xcb_free" DISPLAY=":$free" QT_QPA_PLATFORM=offscreen -- --platform xcb
check "-display over DISPLAY" "$xcb_other" DISPLAY=":$free" -- -display ":$other"
check "--display over DISPLAY" "$xcb_other" DISPLAY=":$free" -- --display ":$other"
check "Qt's platform messages filtered out" "platform 'xcb'" "QT_LOGGING_RULES=qt.qpa.*=false" --
# Platforms that open without a device behind them, where there is none.
if [ ! -e /dev/fb0 ]; then
    check "linuxfb without a frame buffer" "platform 'linuxfb' has no screen" QT_QPA_PLATFORM=linuxfb --
fi
if [ ! -e /dev/dri ]; then
    check "eglfs without a DRM device" "platform 'eglfs' did not start" QT_QPA_PLATFORM=eglfs --
fi
if [ -n "$live" ]; then
    check "-display with a live DISPLAY" "$xcb_free" DISPLAY="$live" -- -display ":$free"
    check "a live -display over a dead DISPLAY" runs DISPLAY=":$free" -- -display "$live"
    check "a live DISPLAY" runs DISPLAY="$live" --
else
    echo "note: Xvfb is not installed; the rows with a live display are left out"
fi
check "-platform offscreen without a display" runs -- -platform offscreen
check "--platform offscreen without a display" runs -- --platform offscreen
check "offscreen in upper case" runs QT_QPA_PLATFORM=OFFSCREEN --
check "xcb, then offscreen" runs "QT_QPA_PLATFORM=xcb;offscreen" --
check "wayland, xcb, then offscreen" runs "QT_QPA_PLATFORM=wayland;xcb;offscreen" --
exit $status
