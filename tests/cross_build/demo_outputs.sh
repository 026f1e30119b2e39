#!/bin/sh
# Runs the demo disc of BUILD headless as `make demo` does (the same span and
# options, a fresh NVRAM folder, and a WAV file), into OUT/run, and writes
# OUT/hashes.txt: the SHA-256 of the disc image, of everything the run wrote
# (PNG fields, trace, WAV, NVRAM files) and of its terminal output. PLAYER
# (a command and its first arguments) runs instead of BUILD/vantrel: the
# Windows player under Wine, on BUILD's demo disc.
# Usage: demo_outputs.sh BUILD OUT [PLAYER...]
set -eu
build=$1
out=$2
shift 2
[ $# -gt 0 ] || set -- "$build/vantrel"
rm -rf "$out"
mkdir -p "$out/run" "$out/home"
# A home of its own: the user's settings must not change the output.
export HOME="$out/home" XDG_DATA_HOME="$out/home/data"
status=0
"$@" --headless "$build/discs/demo.cue" --seconds 11 --shots "$out/run:25" \
    --trace "$out/run/trace.txt" --nvram "$out/run/nvram" --wav "$out/run/audio.wav" \
    2> "$out/run/terminal.txt" || status=$?
if [ "$status" -ne 0 ]; then
    echo "$* ended with exit code $status:" >&2
    cat "$out/run/terminal.txt" >&2
    exit 1
fi
{
    (cd "$build/discs" && sha256sum demo.bin)
    (cd "$out/run" && find . -type f | LC_ALL=C sort | xargs sha256sum)
} > "$out/hashes.txt"
