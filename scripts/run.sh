#!/usr/bin/env bash
# Installs what is missing, builds Quiver and starts it; arguments go to the program
# (a container to open). Without one, the window opens a small sample container made
# from files of the repository.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build

if [ -x build/app/quiver ]; then
  if [ $# -eq 0 ] && build/app/quiver-make-sample build/sample/Quiver-sample.pak . 2>/dev/null; then
    exec build/app/quiver build/sample/Quiver-sample.pak
  fi
  exec build/app/quiver "$@"
else
  # A build configured without the window (QUIVER_BUILD_GUI=OFF).
  exec build/cli/quiver-cli "$@"
fi
