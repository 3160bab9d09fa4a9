#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# writes their seed corpora with Quiver's own writers, and runs every target for SECONDS
# seconds (default 60), one after another. Fails when any target finds something; the
# input that caused it is kept in build-fuzz/findings/ and the target's log is shown.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
build=build-fuzz

bash scripts/install-deps.sh

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DQUIVER_FUZZ=ON -DQUIVER_BUILD_TESTS=OFF -DQUIVER_BUILD_GUI=OFF >/dev/null
cmake --build "$build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-2}" --target quiver_fuzz_all

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd "$build/fuzz" && ls fuzz_* | sort)
fi

rm -rf "$build/seeds"
"$build/fuzz/quiver_fuzz_seeds" "$build/seeds"
"$build/fuzz/quiver_fuzz_decoder_seeds" "$build/seeds"
mkdir -p "$build/findings" "$build/logs"

# The files the targets write (images written anew, nested containers) cost a tenth of a
# disk's time in memory.
scratch=$(mktemp -d "$( [ -d /dev/shm ] && [ -w /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")/quiver-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export TMPDIR="$scratch"

failed=()
for target in "${targets[@]}"; do
  # What a run discovers is kept in corpus/ and makes the next run start further on.
  mkdir -p "$build/corpus/$target" "$build/seeds/$target"
  log="$build/logs/$target.log"
  if nice "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
      "$build/corpus/$target" "$build/seeds/$target" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "$target: ${seconds} s, ${runs:-?} inputs, no finding"
  else
    tail -n 60 "$log"
    echo "$target: FINDING within ${seconds} s; see $log and $build/findings/"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found problems in: ${failed[*]}"
  exit 1
fi
echo "Fuzzing: ${#targets[@]} targets, ${seconds} s each, no finding"
