#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: once in a normal
# build, then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, then
# the core's tests and quiver-cli built for Windows, under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
ctest --test-dir build --output-on-failure -j2

# The window and its tests too: some of its faults, such as a call on a half-destroyed
# view, show only under the sanitizers. No test runs the benchmark programs.
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIVER_SANITIZE=ON -DQUIVER_BUILD_GUI=ON \
  -DQUIVER_BUILD_BENCH=OFF
cmake --build build-sanitize
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j2

# What the core's threads share, under ThreadSanitizer: the tests whose threads use one
# container or list at once (ContainerThreads).
cmake -S . -B build-threads -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUIVER_SANITIZE_THREAD=ON -DQUIVER_BUILD_GUI=OFF \
  -DQUIVER_BUILD_BENCH=OFF -DQUIVER_FORMAT_CHECK=OFF
cmake --build build-threads --target quiver_core_tests
TSAN_OPTIONS=halt_on_error=1 build-threads/tests/quiver_core_tests --gtest_filter='ContainerThreads.*'

bash scripts/test-windows.sh
