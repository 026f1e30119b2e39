#!/usr/bin/env bash
# package_test.sh BUILD_DIR RELEASE DEPS_PREFIX
#
# Builds the Debian package from the build tree as `make package` does,
# checks it with lintian and desktop-file-validate, unpacks it into a scratch
# folder and runs the unpacked player on the unpacked demo disc. The player
# must load the package's own SDL 3 and libchdr, and (where a private mount
# namespace can be had) must run with the dependency prefix of the build
# machine hidden.
set -euo pipefail
build=$(realpath "$1")
release=$2
deps_prefix=$3

work=$build/test_scratch/debian_package
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Building.
if ! (cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
fi
deb=$work/out/vantrel_${release}_amd64.deb
[ -f "$deb" ] || { echo "FAIL: no $deb" >&2; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# lintian: errors fail the test; everything it says is shown.
if ! lintian --fail-on error --display-level ">=warning" "$deb" >"$work/lintian.log" 2>&1; then
  fail "lintian reports errors"
fi
grep -v "running with root privileges" "$work/lintian.log" >&2 || true

# The control fields: dependencies from Debian only (everything the build
# machine's dependency prefix held is inside the package).
depends=$(dpkg-deb --field "$deb" Depends)
echo "Depends: $depends"
for package in $(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*)//; s/ //g'); do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    fail "dependency $package is not a Debian package of this machine"
done
case "$depends" in *sdl3* | *chdr*) fail "depends on a library the package should carry: $depends" ;; esac

# The files.
root=$work/root
dpkg-deb -x "$deb" "$root"
libdir=$(cd "$root/usr/lib" && ls -d */vantrel 2>/dev/null | head -n 1)
expected=(
  usr/bin/vantrel
  "usr/lib/$libdir/libSDL3.so.0" "usr/lib/$libdir/libchdr.so.0"
  usr/share/applications/vantrel.desktop
  usr/share/mime/packages/vantrel.xml
  usr/share/icons/hicolor/scalable/apps/vantrel.svg
  usr/share/man/man6/vantrel.6.gz
  usr/share/doc/vantrel/README.md usr/share/doc/vantrel/copyright usr/share/doc/vantrel/changelog.gz
  usr/share/vantrel/demo.cue usr/share/vantrel/demo.bin
)
for size in 16 22 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/vantrel.png")
done
for file in "${expected[@]}"; do
  [ -e "$root/$file" ] || fail "the package lacks /$file"
done
for size in 16 48 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/vantrel.png"
  [ -f "$png" ] && [ "$(file -b "$png" | grep -o "$size x $size")" = "$size x $size" ] ||
    fail "the ${size}x${size} icon is not $size pixels square"
done
# Desktops tell an SVG file by an <svg> tag within its first 256 bytes.
head -c 256 "$root/usr/share/icons/hicolor/scalable/apps/vantrel.svg" | grep -q "<svg" ||
  fail "the SVG icon's <svg> tag comes too late for desktops to recognise the file"
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v '^\./usr/' | grep -v '^\./$' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"
desktop-file-validate "$root/usr/share/applications/vantrel.desktop" || fail "the menu entry does not validate"
runpath=$(readelf -d "$root/usr/bin/vantrel" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$runpath" = "\$ORIGIN/../lib/$libdir" ] || fail "run path is '$runpath'"

# The unpacked player: its answers, then the demo disc with the loader's
# library choices logged. The user's files go to a scratch home.
player=$root/usr/bin/vantrel
export HOME=$work/home
unset XDG_DATA_HOME
mkdir -p "$HOME"
version=$("$player" --version) || fail "--version failed"
case "$version" in "vantrel $release"*) ;; *) fail "--version says '$version'" ;; esac
help=$("$player" --help) || fail "--help failed"
case "$help" in *"--version"*) ;; *) fail "--help does not list --version" ;; esac

# The demo ends by itself once its processes have finished; the emulated
# time given is only an upper bound.
run_demo() {
  "$@" --headless "$root/usr/share/vantrel/demo.cue" --seconds 60 >"$work/demo.out" 2>"$work/demo.err" ||
    fail "the demo run ended with $? ($*)"
  grep -q "^launcher: all children finished, goodbye$" "$work/demo.err" &&
    grep -q "^run ended (0), " "$work/demo.err" || { cat "$work/demo.err" >&2; fail "the demo did not run to its end ($*)"; }
}

LD_DEBUG=libs LD_DEBUG_OUTPUT=$work/loader run_demo "$player"
for library in libSDL3.so.0 libchdr.so.0; do
  loaded=$(sed -n "s/.*calling init: \(.*\/$library\)\$/\1/p" "$work"/loader.* | head -n 1)
  [ "$(realpath -ms "$loaded")" = "$root/usr/lib/$libdir/$library" ] ||
    fail "$library was loaded from '$loaded', not from the package"
done
[ -f "$HOME/.local/share/Vantrel/Vantrel/nvram/demo_runs" ] || fail "the demo's NVRAM is not in the user's data folder"

# The same with the build machine's dependency prefix out of sight.
hide_prefix() { unshare --mount sh -c 'mount -t tmpfs none "$1" && shift && exec "$@"' - "$deps_prefix" "$@"; }
if [ -d "$deps_prefix" ] && hide_prefix true 2>/dev/null; then
  run_demo hide_prefix "$player"
  grep -q "saver: run 2 " "$work/demo.err" || fail "the second run did not find the first one's NVRAM"
  echo "ran with $deps_prefix hidden"
else
  echo "could not hide $deps_prefix (no private mount namespace); the loader's log above is the proof"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
rm -rf "$work"
echo "the package installs the player, its libraries and the demo disc, and they run"
