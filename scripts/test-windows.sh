#!/usr/bin/env bash
# Cross-builds the core and quiver-cli for 64-bit Windows with MinGW-w64 and runs them
# under Wine: the core's tests, quiver-cli's end-to-end tests against the Windows
# program, then the Windows quiver-cli against this system's on the same work
# (tests/windows/compare-cli.sh). Expects the host's build in build/, as scripts/test.sh
# leaves it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build-windows
# shellcheck disable=SC2207 # the options are words without spaces
libs=($(bash scripts/windows-libs.sh))
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DQUIVER_BUILD_GUI=OFF -DQUIVER_BUILD_BENCH=OFF -DQUIVER_FORMAT_CHECK=OFF "${libs[@]}"
cmake --build "$build" --target quiver-cli quiver_core_tests

# A Wine prefix of the build's own, made once; no dialogs, no noise.
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
# The tests' temporary files go where Windows programs put them, inside the prefix.
(cd "$build" && wine tests/quiver_core_tests.exe --gtest_brief=1)
[ -x build/cli/quiver-cli ] || cmake --build build --target quiver-cli
# quiver-cli's end-to-end tests, run by the host against the Windows program.
[ -x build/tests/quiver_cli_tests ] || cmake --build build --target quiver_cli_tests
QUIVER_CLI_UNDER_WINE="$PWD/$build/cli/quiver-cli.exe" build/tests/quiver_cli_tests --gtest_brief=1
bash tests/windows/compare-cli.sh build/cli/quiver-cli "$build/cli/quiver-cli.exe"
