#!/usr/bin/env bash
# Runs the demo disc headless: every 25th field as a PNG file, the sound
# (demo.wav), the system call trace (trace.txt) and the NVRAM folder (nvram)
# go to the output folder.
set -euo pipefail
build=${1:-build}
out=${2:-out/demo}
seconds=${3:-5}
disc="$build/discs/demo.cue"
if [ ! -f "$disc" ]; then
  echo "demo: the demo disc has not been built yet ($disc); the program is at $build/vantrel" >&2
  exit 0
fi
mkdir -p "$out"
rm -f "$out"/f*.png
"$build/vantrel" --headless "$disc" --seconds "$seconds" --shots "$out:25" --trace "$out/trace.txt" \
  --nvram "$out/nvram" --wav "$out/demo.wav"
echo "demo: PNG fields, demo.wav, trace.txt and the NVRAM folder are in $out" >&2
