#!/bin/sh
# The demo disc, run headless by the Windows player under Wine and by the
# Linux player (the same span and options as `make demo`, a fresh NVRAM
# folder), writes the same PNG fields, trace, WAV, NVRAM files and terminal
# output, byte for byte. The outputs go to a folder whose name holds
# non-ASCII letters and a space, which each player gets as it is.
# Prints both players' emulated seconds per host second (a figure, not a
# test). Environment: LINUX_BUILD, WINDOWS_BUILD, WINE_PREFIX, SOURCE_DIR.
# Usage: demo_identical.sh WORK
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$1
rm -rf "$work"
out="$work/démo ü"
mkdir -p "$out"
outputs="$SOURCE_DIR/tests/cross_build/demo_outputs.sh"

started=$(date +%s.%N)
sh "$outputs" "$LINUX_BUILD" "$out/linux"
linux_done=$(date +%s.%N)
sh "$outputs" "$LINUX_BUILD" "$out/windows" sh "$here/wine.sh" "$WINE_PREFIX" "$WINDOWS_BUILD/vantrel.com"
windows_done=$(date +%s.%N)

if ! diff "$out/linux/hashes.txt" "$out/windows/hashes.txt" >&2; then
    echo "the Windows player's demo output differs from the Linux player's (lines marked < and >);" \
         "the runs are in $out" >&2
    exit 1
fi
echo "$(wc -l < "$out/windows/hashes.txt") files identical from the Linux and the Windows player"
awk -v a="$started" -v b="$linux_done" -v c="$windows_done" 'BEGIN {
    printf "emulated seconds per host second, 11 s of the demo: Linux %.2f, Windows under Wine %.2f\n",
           11 / (b - a), 11 / (c - b) }'
rm -rf "$work"
