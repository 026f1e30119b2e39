#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine, and does
# nothing when everything is already there. SDL3 and libchdr are not packaged
# for Debian 12: they are built from Debian's own newer-suite source packages
# into a prefix outside the checkout and reused from there. The Windows build
# gets its own prefix: SDL3, zstd and libchdr cross-compiled from the same
# source packages with Debian's MinGW-w64 compilers, as static libraries.
#
# `setup.sh demo` installs only what `make demo` needs (the player, its
# authoring tools and the demo disc): no test tools, no Windows toolchain.
set -euo pipefail

MODE=${1:-all}
case "$MODE" in
  all | demo) ;;
  *) echo "usage: setup.sh [demo]" >&2; exit 2 ;;
esac

PREFIX=${VANTREL_DEPS:-/opt/vantrel-deps}
WIN_PREFIX=${VANTREL_WIN_DEPS:-/opt/vantrel-deps-win64}
here=$(cd "$(dirname "$0")" && pwd)
WIN_TOOLCHAIN="$here/../cmake/mingw-w64.cmake"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# The player and SDL3's build (its video and sound back ends; dpkg-dev
# unpacks the source packages), the guest assembler, and GoogleTest, which
# the build's configuration looks for.
PACKAGES=(
  g++ make cmake ninja-build pkgconf dpkg-dev libgtest-dev googletest
  zlib1g-dev libzstd-dev
  libx11-dev libxext-dev libxcursor-dev libxi-dev libxfixes-dev libxrandr-dev libxss-dev
  libwayland-dev libxkbcommon-dev libegl-dev libdecor-0-dev libpulse-dev libpipewire-0.3-dev
  libasound2-dev libdbus-1-dev libudev-dev
  binutils-m68k-linux-gnu
)
# The tests, fuzzers and the package, and the Windows build with Wine.
TEST_PACKAGES=(
  clang libclang-rt-14-dev
  xvfb xdotool openbox mame-tools ffmpeg sox faketime imagemagick python3
  file librsvg2-bin lintian desktop-file-utils
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 zip
)
[ "$MODE" = demo ] || PACKAGES+=("${TEST_PACKAGES[@]}")

# --- Dear ImGui and the window's font ---------------------------------------
# The window's menu and messages are drawn with Dear ImGui 1.92 and its SDL3
# backends, which no Debian 12 package carries. Its sources come from Debian's
# newer-suite source package and are installed as sources into the prefix:
# the build compiles them with the player's own compiler and flags (the
# sanitizer build and cross builds included), as ImGui expects to be used.
# The font, DejaVu Sans from fonts-dejavu-core, is embedded into the player
# at build time, so nothing needs it at run time.
PACKAGES+=(fonts-dejavu-core)
IMGUI_VERSION=1.92.2b+ds-1
IMGUI_DIR=$PREFIX/src/imgui
have_imgui() { [ "$(cat "$IMGUI_DIR/VERSION" 2>/dev/null)" = "$IMGUI_VERSION" ]; }
install_imgui() {
  echo "setup: installing the Dear ImGui $IMGUI_VERSION sources into $IMGUI_DIR" >&2
  (cd "$work" && apt-get source -qq "imgui=$IMGUI_VERSION" >&2)
  local src
  src=$(find "$work" -maxdepth 1 -type d -name 'imgui-*' | head -n 1)
  $SUDO rm -rf "$IMGUI_DIR"
  $SUDO install -d "$IMGUI_DIR/backends"
  $SUDO install -m 0644 "$src"/imgui*.cpp "$src"/imgui*.h "$src"/imconfig.h "$src"/imstb_*.h \
    "$src/LICENSE.txt" "$IMGUI_DIR/"
  for backend in sdl3 sdlrenderer3; do
    $SUDO install -m 0644 "$src/backends/imgui_impl_$backend.h" "$src/backends/imgui_impl_$backend.cpp" \
      "$IMGUI_DIR/backends/"
  done
  echo "$IMGUI_VERSION" | $SUDO tee "$IMGUI_DIR/VERSION" >/dev/null
}
# ------------------------------------------------------------------------------

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

apt_updated=0
apt_update() {
  if [ "$apt_updated" -eq 0 ]; then
    $SUDO apt-get update -qq
    apt_updated=1
  fi
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  apt_update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

have_sdl3() { [ -f "$PREFIX/lib/cmake/SDL3/SDL3Config.cmake" ] || pkg-config --atleast-version=3.2 sdl3 2>/dev/null; }
have_chdr() { PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig:$PREFIX/share/pkgconfig" pkg-config --atleast-version=0.3 libchdr 2>/dev/null; }

have_win_sdl3() { [ -f "$WIN_PREFIX/lib/cmake/SDL3/SDL3Config.cmake" ]; }
have_win_zstd() {
  [ -f "$WIN_PREFIX/lib/cmake/zstd/zstdConfig.cmake" ] && [ -f "$WIN_PREFIX/share/licenses/zstd/LICENSE" ]
}
have_win_chdr() {
  [ -f "$WIN_PREFIX/lib/libchdr-static.a" ] && [ -f "$WIN_PREFIX/include/libchdr/chd.h" ] &&
    [ -f "$WIN_PREFIX/share/licenses/libchdr/LICENSE" ] && [ -f "$WIN_PREFIX/share/licenses/zlib/LICENSE" ]
}

have_windows_deps() { [ "$MODE" = demo ] || { have_win_sdl3 && have_win_zstd && have_win_chdr; }; }

if have_sdl3 && have_chdr && have_imgui && have_windows_deps; then
  exit 0
fi

# Source-only entries for the newer suites, on the same mirror as bookworm.
SRC_LIST=/etc/apt/sources.list.d/vantrel-src.sources
if [ ! -f "$SRC_LIST" ]; then
  # The URI of the deb822 stanza whose suites include plain "bookworm".
  mirror=$(awk '
    function stanza_end() { if (suite_ok && uri != "") { print uri; found = 1; exit } uri = ""; suite_ok = 0 }
    FNR == 1 { stanza_end() }
    /^[[:space:]]*$/ { stanza_end(); next }
    /^URIs:/ { uri = $2 }
    /^Suites:/ { for (i = 2; i <= NF; ++i) if ($i == "bookworm") suite_ok = 1 }
    END { if (!found) stanza_end() }
  ' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
  if [ -z "$mirror" ]; then
    mirror=$(grep -hE '^deb ' /etc/apt/sources.list 2>/dev/null | grep bookworm | grep -v security | awk '{print $2}' | head -n 1 || true)
  fi
  [ -n "$mirror" ] || { echo "setup: no bookworm mirror found in the apt sources" >&2; exit 1; }
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  $SUDO tee "$SRC_LIST" >/dev/null <<SRC
Types: deb-src
URIs: $mirror
Suites: trixie
Components: main
Signed-By: $keyring

Types: deb-src
URIs: $mirror
Suites: sid
Components: main
Signed-By: $keyring
Check-Valid-Until: no
SRC
  apt_updated=0
fi
apt_update

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
$SUDO mkdir -p "$PREFIX"

if ! have_sdl3; then
  echo "setup: building SDL3 into $PREFIX" >&2
  (cd "$work" && apt-get source -qq libsdl3/trixie >&2)
  src=$(find "$work" -maxdepth 1 -type d -name 'libsdl3-*' | head -n 1)
  cmake -S "$src" -B "$work/sdl-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TESTS=OFF \
    -DSDL_EXAMPLES=OFF -DSDL_TEST_LIBRARY=OFF >&2
  cmake --build "$work/sdl-build" >&2
  $SUDO cmake --install "$work/sdl-build" >&2
fi

if ! have_chdr; then
  echo "setup: building libchdr into $PREFIX" >&2
  (cd "$work" && apt-get source -qq libchdr/sid >&2)
  src=$(find "$work" -maxdepth 1 -type d -name 'libchdr-*' | head -n 1)
  cmake -S "$src" -B "$work/chdr-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DWITH_SYSTEM_ZLIB=ON -DWITH_SYSTEM_ZSTD=ON \
    -DBUILD_SHARED_LIBS=ON >&2
  cmake --build "$work/chdr-build" >&2
  $SUDO cmake --install "$work/chdr-build" >&2
fi

have_imgui || install_imgui

# The unpacked source package PACKAGE/SUITE, fetched once per run.
source_dir() {
  local found
  found=$(find "$work" -maxdepth 1 -type d -name "$2" | head -n 1)
  if [ -z "$found" ]; then
    (cd "$work" && apt-get source -qq "$1" >&2)
    found=$(find "$work" -maxdepth 1 -type d -name "$2" | head -n 1)
  fi
  echo "$found"
}

[ "$MODE" = demo ] && exit 0

# The Windows libraries, static, so that the player is one program with no
# DLLs beside it. zlib is Debian's MinGW-w64 package.
win_cmake() {
  local src=$1 build=$2
  shift 2
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" \
    -DVANTREL_WIN_DEPS_PREFIX="$WIN_PREFIX" -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" "$@" >&2
}
$SUDO mkdir -p "$WIN_PREFIX"

if ! have_win_sdl3; then
  echo "setup: building SDL3 for Windows into $WIN_PREFIX" >&2
  src=$(source_dir libsdl3/trixie 'libsdl3-*')
  # Debian's source leaves out the precompiled Direct3D shaders: the window
  # draws with OpenGL (or SDL's software renderer) on Windows.
  win_cmake "$src" "$work/sdl-win" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TESTS=OFF -DSDL_EXAMPLES=OFF \
    -DSDL_TEST_LIBRARY=OFF -DSDL_RENDER_D3D=OFF -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF \
    -DSDL_RENDER_GPU=OFF -DSDL_GPU=OFF
  cmake --build "$work/sdl-win" >&2
  $SUDO cmake --install "$work/sdl-win" >&2
fi

if ! have_win_zstd; then
  echo "setup: building zstd for Windows into $WIN_PREFIX" >&2
  src=$(source_dir libzstd/trixie 'libzstd-*')
  win_cmake "$src/build/cmake" "$work/zstd-win" -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_STATIC=ON \
    -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF -DZSTD_BUILD_CONTRIB=OFF
  cmake --build "$work/zstd-win" >&2
  $SUDO cmake --install "$work/zstd-win" >&2
  $SUDO install -D -m 644 "$src/LICENSE" "$WIN_PREFIX/share/licenses/zstd/LICENSE"
fi

if ! have_win_chdr; then
  echo "setup: building libchdr for Windows into $WIN_PREFIX" >&2
  src=$(source_dir libchdr/sid 'libchdr-*')
  win_cmake "$src" "$work/chdr-win" -DWITH_SYSTEM_ZLIB=ON -DWITH_SYSTEM_ZSTD=ON -DBUILD_SHARED_LIBS=OFF \
    -DINSTALL_STATIC_LIBS=ON
  cmake --build "$work/chdr-win" --target chdr-static chdr-lzma >&2
  $SUDO mkdir -p "$WIN_PREFIX/lib" "$WIN_PREFIX/include/libchdr"
  $SUDO cp "$work/chdr-win/libchdr-static.a" "$work/chdr-win/deps/lzma-25.01/libchdr-lzma.a" "$WIN_PREFIX/lib/"
  $SUDO cp "$src"/include/libchdr/*.h "$WIN_PREFIX/include/libchdr/"
  $SUDO install -D -m 644 "$src/LICENSE.txt" "$WIN_PREFIX/share/licenses/libchdr/LICENSE"
  # zlib's licence, as its header states it: the zip carries it with the others.
  sed -n '1,/\*\//p' /usr/x86_64-w64-mingw32/include/zlib.h | $SUDO install -D -m 644 /dev/stdin \
    "$WIN_PREFIX/share/licenses/zlib/LICENSE"
fi
