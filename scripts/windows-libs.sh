#!/usr/bin/env bash
# The libraries the Windows build links that Debian does not cross-build: libpng, built
# statically with MinGW-w64 from Debian's own source package (its patches applied)
# against Debian's zlib for MinGW. Built once into build-windows-libs/; prints the CMake
# options that point the Windows build at it. Progress goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh >&2

out=$PWD/build-windows-libs
prefix=$out/prefix
mingw=/usr/x86_64-w64-mingw32
if [ ! -f "$prefix/lib/libpng16.a" ]; then
  rm -rf "$out"
  mkdir -p "$out/apt/parts" "$out/apt/lists/partial" "$out/apt/cache/archives/partial"
  # Debian's source archive, through an apt configuration of our own: the system's
  # sources and package lists stay as they are.
  cat >"$out/apt/parts/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$out/apt/parts"
    -o "Dir::State::Lists=$out/apt/lists" -o "Dir::Cache=$out/apt/cache" -o APT::Sandbox::User=root)
  echo "Fetching Debian's source of libpng" >&2
  apt-get "${apt[@]}" update -qq >&2
  (cd "$out" && apt-get "${apt[@]}" source --download-only -qq libpng1.6 >&2)
  dpkg-source -x --no-check "$out"/libpng1.6_*.dsc "$out/libpng" >&2
  echo "Building libpng for Windows" >&2
  cmake -S "$out/libpng" -B "$out/libpng-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DSKIP_INSTALL_EXECUTABLES=ON -DZLIB_LIBRARY="$mingw/lib/libz.a" -DZLIB_INCLUDE_DIR="$mingw/include" \
    -DCMAKE_INSTALL_PREFIX="$prefix" >&2
  cmake --build "$out/libpng-build" --target install >&2
fi

# Static libraries only, so the program needs no DLL beyond Windows' own.
echo "-DPNG_LIBRARY=$prefix/lib/libpng16.a -DPNG_PNG_INCLUDE_DIR=$prefix/include" \
  "-DZLIB_LIBRARY=$mingw/lib/libz.a -DZLIB_INCLUDE_DIR=$mingw/include"
