#!/usr/bin/env bash
# Makes a Debian 12 machine ready to build and test TarvelMobile: the cross toolchain, Wine,
# Xvfb, CMake and GoogleTest from Debian's packages, and expat's UTF-16 build from Debian's
# source package. Quick when everything is already there.
# Prints the folder that holds the built dependencies on its last line.
set -euo pipefail

CACHE=${TARVEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tarvelmobile}
mkdir -p "$CACHE"

PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 wine xvfb xauth cmake openssl osslsigncode
          googletest libz-mingw-w64-dev librsvg2-bin tango-icon-theme fonts-wine dpkg-dev python3 make)

SUDO=
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}" >&2
    $SUDO apt-get update -q >&2
    $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}" >&2
fi

# expat, UTF-16 build (XML_Char is wchar_t), static, for MinGW.
DEPS="$CACHE/deps-w64"
if [ ! -f "$DEPS/lib/libexpatw.a" ]; then
    SRCLIST=/etc/apt/sources.list.d/tarvel-deb-src.sources
    if ! apt-cache showsrc expat 2>/dev/null | grep -q '^Version:'; then
        if [ -f /etc/apt/sources.list.d/debian.sources ]; then
            sed 's/^Types:.*deb\b.*/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | $SUDO tee "$SRCLIST" >/dev/null
        elif [ -f /etc/apt/sources.list ]; then
            grep -E '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | $SUDO tee /etc/apt/sources.list.d/tarvel-deb-src.list >/dev/null
        fi
        $SUDO apt-get update -q >&2
    fi
    SRC="$CACHE/expat-src"
    mkdir -p "$SRC"
    orig=$(ls "$SRC"/expat_*.orig.tar.* 2>/dev/null | head -n1 || true)
    if [ -z "$orig" ]; then
        for v in $(apt-cache showsrc expat | awk '/^Version:/{print $2}'); do
            (cd "$SRC" && apt-get source --download-only "expat=$v" >&2) && break || true
        done
        orig=$(ls "$SRC"/expat_*.orig.tar.* 2>/dev/null | head -n1 || true)
    fi
    [ -n "$orig" ] || { echo "setup: could not download expat's source" >&2; exit 1; }
    rm -rf "$SRC/unpacked" "$CACHE/expat-build"
    mkdir -p "$SRC/unpacked"
    tar -xf "$orig" -C "$SRC/unpacked"
    top=$(ls -d "$SRC"/unpacked/*/ | head -n1)
    exsrc="$top"
    [ -f "$top/expat/CMakeLists.txt" ] && exsrc="$top/expat"
    cmake -S "$exsrc" -B "$CACHE/expat-build" \
        -DCMAKE_TOOLCHAIN_FILE="$(cd "$(dirname "$0")/.." && pwd)/cmake/mingw64.cmake" \
        -DEXPAT_CHAR_TYPE=wchar_t -DEXPAT_SHARED_LIBS=OFF -DEXPAT_BUILD_TESTS=OFF \
        -DEXPAT_BUILD_TOOLS=OFF -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_DOCS=OFF \
        -DEXPAT_BUILD_PKGCONFIG=OFF -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$DEPS" >&2
    cmake --build "$CACHE/expat-build" -j"$(nproc)" >&2
    cmake --install "$CACHE/expat-build" >&2
fi
echo "$DEPS"
