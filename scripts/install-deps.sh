#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quiver need.
# The one place packages are named. Quick when everything is already present.
set -euo pipefail

packages=(
  build-essential
  cmake
  ninja-build
  pkg-config
  libgtest-dev
  libgmock-dev
  qt6-base-dev
  qt6-base-dev-tools
  # The list's sort by name: the locale's collation keys
  libicu-dev
  # Sound previews in the window; PNG files from quiver-cli export
  qt6-multimedia-dev
  libpng-dev
  libgl-dev
  freedoom
  # Other Doom tools that read the WADs quiver-cli writes (tests/cli/CliWadTest.cpp)
  deutex
  dsda-doom
  desktop-file-utils
  shared-mime-info
  dpkg-dev
  groff-base
  librsvg2-bin
  xdg-utils
  # An exFAT file system that extraction tests mount as a target that ignores the case
  # of every letter (tests/support/CaseFoldingMount.cpp)
  exfatprogs
  exfat-fuse
  # The benchmark suite (bench/run.sh); PhysicsFS for its peer reader (bench/PhysfsPeer.cpp)
  hyperfine
  time
  libbenchmark-dev
  gnuplot-nox
  libphysfs-dev
  python3
  # The torture run (scripts/torture.sh): signals at each system call, edits held at their lock
  strace
  # The fuzz targets (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes.
  clang
  libclang-rt-14-dev
  # The format check (scripts/check-format.sh); .clang-format is written for version 14.
  clang-format-14
  # The Windows build of the core and quiver-cli, and Wine to run its tests
  # (scripts/test-windows.sh)
  g++-mingw-w64-x86-64-posix
  # zlib for MinGW, and what builds libpng from Debian's source (scripts/windows-libs.sh)
  libz-mingw-w64-dev
  wine
  wine64
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
