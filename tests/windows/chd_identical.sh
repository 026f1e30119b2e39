#!/bin/sh
# The demo disc as a CHD image (chdman's CD codecs: LZMA, zlib and FLAC),
# read by the Windows player under Wine with its cross-built libchdr, gives
# the same fields, sound and terminal output as the Linux player reading the
# same image. Environment: LINUX_BUILD, WINDOWS_BUILD, WINE_PREFIX.
# Usage: chd_identical.sh WORK
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$1
command -v chdman >/dev/null || { echo "no chdman (Debian: mame-tools)" >&2; exit 77; }
rm -rf "$work"
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
chdman createcd -i "$LINUX_BUILD/discs/demo.cue" -o "$work/demo.chd" >/dev/null 2>&1

# Two seconds of the demo from the image, into OUT; then the outputs' hashes.
play() {
    out=$1
    shift
    mkdir -p "$out"
    "$@" --headless "$work/demo.chd" --seconds 2 --shots "$out:25" --wav "$out/audio.wav" \
        --nvram "$work/nvram-$(basename "$out")" 2> "$out/terminal.txt" || {
        cat "$out/terminal.txt" >&2
        exit 1
    }
    (cd "$out" && find . -type f | LC_ALL=C sort | xargs sha256sum)
}
play "$work/linux" "$LINUX_BUILD/vantrel" > "$work/linux.txt"
play "$work/windows" sh "$here/wine.sh" "$WINE_PREFIX" "$WINDOWS_BUILD/vantrel.com" > "$work/windows.txt"
if ! diff "$work/linux.txt" "$work/windows.txt" >&2; then
    echo "the Windows player reads the CHD image otherwise than the Linux player; the runs are in $work" >&2
    exit 1
fi
echo "$(wc -l < "$work/windows.txt") files identical from a CHD image"
rm -rf "$work"
