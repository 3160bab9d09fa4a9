#!/usr/bin/env bash
# Builds build-windows/quiver-cli-VERSION-windows-x86_64.zip: quiver-cli.exe, cross-built
# with MinGW-w64 and its runtime linked statically so it runs on a bare 64-bit Windows,
# with its manual as text. Checks that the program needs no library beyond Windows' own
# and that it runs (under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build-windows
# shellcheck disable=SC2207 # the options are words without spaces
libs=($(bash scripts/windows-libs.sh))
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DQUIVER_BUILD_GUI=OFF -DQUIVER_BUILD_BENCH=OFF -DQUIVER_FORMAT_CHECK=OFF "${libs[@]}" >/dev/null
cmake --build "$build" --target quiver-cli
exe=$build/cli/quiver-cli.exe

# Only libraries every Windows has.
unexpected=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' |
  grep -viE '^(kernel32|msvcrt|shell32|advapi32|user32|ntdll)\.dll$' || true)
if [ -n "$unexpected" ]; then
  echo "quiver-cli.exe needs libraries a bare Windows lacks: $unexpected"
  exit 1
fi

export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
version=$(wine "$exe" --version)
version=${version#quiver-cli }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
dir=$stage/quiver-cli-$version
mkdir -p "$dir"
cp "$exe" "$dir/"
# The manual page as plain text with Windows line ends, for Notepad.
sed "s/@PROJECT_VERSION@/$version/" docs/man/quiver-cli.1.in | groff -man -Tascii -P -c -P -b -P -u 2>/dev/null |
  sed 's/$/\r/' >"$dir/quiver-cli.txt"
sed 's/$/\r/' >"$dir/README.txt" <<TEXT
quiver-cli $version for 64-bit Windows

Looks into and changes the resource containers of classic games: GOB and LFD (Dark
Forces), LAB (Outlaws), GOB 2.0 in .gob and .goo files (Jedi Knight), WAD (Doom) and PAK
(Quake). Run "quiver-cli --help" in a command prompt, and see
quiver-cli.txt for the whole manual.

Explorer's right-click menu: to extract a container into a new folder beside it (named
after the container, numbered when that name is taken), add these commands for the
current user, with the folder where quiver-cli.exe is in place of C:\Tools:

  reg add HKCU\Software\Classes\SystemFileAssociations\.wad\shell\QuiverExtractHere /ve /d "Extract Here" /f
  reg add HKCU\Software\Classes\SystemFileAssociations\.wad\shell\QuiverExtractHere\command /ve /d "\"C:\Tools\quiver-cli.exe\" extract --here \"%1\"" /f

and the same for .gob, .goo, .lab, .lfd and .pak; "export --here" in place of
"extract --here" converts the pictures and sounds to PNG and WAV files instead.
To remove them again:

  reg delete HKCU\Software\Classes\SystemFileAssociations\.wad\shell\QuiverExtractHere /f

Quiver's window, where installed, writes these commands itself with Help > Associate
containers with Quiver.

TEXT

# The runtime linked into the program (the MinGW-w64 C runtime and winpthreads, GCC's
# libgcc and libstdc++) and the libraries (libpng, zlib) ask for their licences to
# travel with it.
{
  for package in mingw-w64-common gcc-mingw-w64-base libz-mingw-w64-dev; do
    echo "==== $package ===="
    cat "/usr/share/doc/$package/copyright"
    echo
  done
  echo "==== libpng ===="
  cat build-windows-libs/libpng/LICENSE
} | sed 's/$/\r/' >"$dir/RUNTIME-LICENSES.txt"

zip=$PWD/$build/quiver-cli-$version-windows-x86_64.zip
rm -f "$zip"
(cd "$stage" && cmake -E tar cf "$zip" --format=zip "quiver-cli-$version")
echo "Built $zip"
