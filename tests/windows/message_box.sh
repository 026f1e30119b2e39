#!/bin/sh
# The windowed player started as Explorer starts it (no console, no standard
# streams), on a private X server: a usage error and --version each show a
# message box titled Vantrel, and the player ends with its usual exit code
# once the box is closed. Environment: WINDOWS_BUILD, WINE_PREFIX (a prefix
# of its own: Wine's windows go to the display of the prefix's first program).
# Usage: message_box.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
command -v xvfb-run > /dev/null && command -v xdotool > /dev/null || {
    echo "no xvfb-run or xdotool: skipped" >&2
    exit 77
}
if [ -z "${DISPLAY_READY:-}" ]; then
    DISPLAY_READY=1 exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0"
fi
WINEPREFIX="$WINE_PREFIX" wineserver --wait # an earlier test's Wine, on another display, has ended
player=$(WINEPREFIX="$WINE_PREFIX" WINEDEBUG=-all winepath -w "$WINDOWS_BUILD/vantrel.exe")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
found="$work/box"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
mkdir -p "$HOME"

# Runs the player with ARGUMENTS, closes its box and checks the exit code.
expect_box() {
    expected=$1
    shift
    sh "$here/wine.sh" "$WINE_PREFIX" "$WINDOWS_BUILD/tests/windows/no_console_launcher.exe" "$player" "$@" &
    launched=$!
    timeout 120 xdotool search --sync --name '^Vantrel$' > "$found" || {
        echo "no message box for $*" >&2
        kill "$launched"
        exit 1
    }
    xdotool windowfocus "$(head -n 1 "$found")" key Return
    status=0
    wait "$launched" || status=$?
    [ "$status" -eq "$expected" ] || {
        echo "exit code $status after the box for $*, not $expected" >&2
        exit 1
    }
}

expect_box 2 --no-such-option
expect_box 0 --version
echo "the player without a console shows its usage error and its version in message boxes"
