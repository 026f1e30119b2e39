#!/bin/sh
# Runs the demo disc headless in two builds of the same source (or twice in
# one) and fails when their outputs differ in any byte: output must not depend
# on the compiler's optimisation, the sanitizers, or the run.
# Usage: compare_builds.sh BUILD REFERENCE_BUILD WORK
# Exit code 77 (skipped) when the reference build has no player.
set -eu
here=$(dirname "$0")
build=$1
reference=$2
work=$3
if [ ! -x "$reference/vantrel" ] || [ ! -f "$reference/discs/demo.cue" ]; then
    echo "no player and demo disc in $reference: nothing to compare with" >&2
    exit 77
fi
sh "$here/demo_outputs.sh" "$build" "$work/this"
sh "$here/demo_outputs.sh" "$reference" "$work/reference"
if ! diff "$work/reference/hashes.txt" "$work/this/hashes.txt" >&2; then
    echo "demo output of $build differs from $reference (lines marked < and >); the runs are in $work" >&2
    exit 1
fi
echo "$(wc -l < "$work/this/hashes.txt") files identical in $build and $reference"
rm -rf "$work"
