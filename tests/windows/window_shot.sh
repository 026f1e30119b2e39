#!/bin/sh
# The Windows player in its real window under Wine (Wine's X11 driver) on a
# private X server: its window shot must show the demo's picture, as the
# Linux player's window shot of the same moment does. Both are taken after
# 3 s of wall time; the pictures must be the same size and differ little
# (the cursor, the title's colours and the clock move, the lake does not).
# Needs xvfb-run and ImageMagick.
# Environment: LINUX_BUILD, WINDOWS_BUILD, WINE_PREFIX (a prefix of its own:
# Wine's windows go to the display of the prefix's first program).
# Usage: window_shot.sh WORK
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$1
command -v xvfb-run > /dev/null && command -v compare > /dev/null || {
    echo "no xvfb-run or ImageMagick's compare: skipped" >&2
    exit 77
}
rm -rf "$work"
mkdir -p "$work/home/data/Vantrel/Vantrel"
WINEPREFIX="$WINE_PREFIX" wineserver --wait # an earlier test's Wine, on another display, has ended
disc="$LINUX_BUILD/discs/demo.cue"
# The controls box of the first start would wait for a click.
printf 'help_shown=1\n' > "$work/home/data/Vantrel/Vantrel/settings.txt"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" SDL_AUDIO_DRIVER=dummy VT_WINDOW_SHOT_AT=3

# The Windows player's data folder is in the Wine prefix.
appdata=$(sh "$here/wine.sh" "$WINE_PREFIX" cmd /c 'echo %APPDATA%' | tr -d '\r')
windows_data=$(WINEPREFIX="$WINE_PREFIX" WINEDEBUG=-all winepath -u "$appdata")/Vantrel/Vantrel
mkdir -p "$windows_data"
printf 'help_shown=1\n' > "$windows_data/settings.txt"

screen="-screen 0 1920x1080x24"
VT_WINDOW_SHOT="$work/linux.bmp" xvfb-run -a -s "$screen" "$LINUX_BUILD/vantrel" "$disc" \
    2> "$work/linux.terminal" || { cat "$work/linux.terminal" >&2; exit 1; }
VT_WINDOW_SHOT="$work/windows.bmp" xvfb-run -a -s "$screen" \
    sh "$here/wine.sh" "$WINE_PREFIX" "$WINDOWS_BUILD/vantrel.exe" "$disc" \
    2> "$work/windows.terminal" || { cat "$work/windows.terminal" >&2; exit 1; }
cat "$work/windows.terminal"

linux_size=$(identify -format '%wx%h' "$work/linux.bmp")
windows_size=$(identify -format '%wx%h' "$work/windows.bmp")
[ "$linux_size" = "$windows_size" ] || {
    echo "window shots of $linux_size (Linux) and $windows_size (Windows)" >&2
    exit 1
}
# Pixels whose colour differs by more than 3 %: the cursor, the title's
# colours and the clock; a darker, paler, shifted or empty picture differs
# almost everywhere.
pixels=$(identify -format '%[fx:w*h]' "$work/linux.bmp")
differing=$(compare -metric AE -fuzz 3% "$work/linux.bmp" "$work/windows.bmp" null: 2>&1 || true)
echo "window shots of $windows_size, $differing of $pixels pixels differ"
awk -v d="$differing" -v p="$pixels" 'BEGIN { exit !(d < p / 10) }' || {
    echo "the Windows player's window shows another picture than the Linux player's; shots in $work" >&2
    exit 1
}
rm -rf "$work"
