#!/bin/sh
# The Windows zip, unzipped into a new folder, runs as a Windows user runs it
# from a console in that folder: `vantrel --version` names the release, and
# the demo disc plays headless from a relative path with backslashes.
# Environment: WINDOWS_BUILD, WINE_PREFIX, RELEASE.
# Usage: zip_runs.sh WORK
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$1
rm -rf "$work"
mkdir -p "$work/home"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
unzip -q "$WINDOWS_BUILD/vantrel-$RELEASE-win64.zip" -d "$work"
cd "$work/vantrel-$RELEASE-win64"
for file in vantrel.exe vantrel.com README.md demo/demo.cue demo/demo.bin licenses/copyright.txt; do
    [ -f "$file" ] || { echo "the zip lacks $file" >&2; exit 1; }
done
player() { sh "$here/wine.sh" "$WINE_PREFIX" vantrel.com "$@"; }
version=$(player --version)
case $version in
"vantrel $RELEASE "*) ;;
*) echo "vantrel --version says: $version" >&2; exit 1 ;;
esac
player --headless 'demo\demo.cue' --seconds 2 --nvram 'saves\nvram' 2> "$work/terminal.txt"
grep -q '^run ended ([-0-9]*), 100 fields rendered$' "$work/terminal.txt" || {
    cat "$work/terminal.txt" >&2
    exit 1
}
[ -f saves/nvram/demo_runs ] || { echo "no NVRAM file in saves\\nvram" >&2; exit 1; }
echo "the unzipped player plays the demo disc"
rm -rf "$work"
