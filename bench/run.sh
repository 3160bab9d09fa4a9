#!/usr/bin/env bash
# The benchmark suite: builds the tree as the package ships it (RelWithDebInfo, -O2 -g;
# every figure, smoke and full, comes from that one build type), generates the synthetic
# containers into a temporary directory, measures every figure alternated with its
# reference (bench/alternate.py: A B A B ..., the page cache checked with fincore before
# each timed run), with GNU time and Google Benchmark, and writes a table and a plot.
#
#   bash bench/run.sh            the full suite (several minutes on 2 cores, more under load)
#   bash bench/run.sh --smoke    smallest sizes, one run each: checks that it all works
#   bash bench/run.sh --publish  the full suite, then docs/BENCHMARKS.md and its plot updated
# QUIVER_BENCH_BUILD names another build directory to measure instead of build-bench; it is
# configured as RelWithDebInfo like the others.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

mode=full
publish=0
for arg in "$@"; do
  case "$arg" in
    --smoke) mode=smoke ;;
    --publish) publish=1 ;;
    *) echo "usage: bash bench/run.sh [--smoke] [--publish]" >&2; exit 2 ;;
  esac
done

bash scripts/install-deps.sh

# One build type for every figure: the package's (scripts/package.sh), so what is measured
# is what users run, and the smoke run measures the tree the tests built.
build_type=RelWithDebInfo
if [ "$mode" = smoke ]; then
  build="$root/build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=$build_type >/dev/null
else
  # Absolute: some measurements run from another directory.
  build=$(realpath -m "${QUIVER_BENCH_BUILD:-$root/build-bench}")
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=$build_type -DQUIVER_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build"
cli="$build/cli/quiver-cli"
gen="$build/bench/quiver-bench-generate"
floor="$build/bench/quiver-bench-floor"

results="$build/bench-results"
rm -rf "$results"
mkdir -p "$results"
echo "$build_type" >"$results/build-type"
# How busy the machine was: figures taken under load are noisier, not comparable.
uptime >"$results/load-before"
work=$(mktemp -d "${TMPDIR:-/tmp}/quiver-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
# The window keeps its settings, and every edit its history, in the temporary
# directory, never the user's.
export XDG_CONFIG_HOME="$work/config"
export XDG_STATE_HOME="$work/state"

if [ "$mode" = smoke ]; then
  tree_sizes=(1000)
  flat_sizes=(1000)
  move_sizes=(1000)
  floor_size=1000
  heavy_mb=4
  big_mb=4
  add_count=100
  move_count=100
  base=1000
  runs=(--runs 1)
  big_runs=(--runs 1)
else
  tree_sizes=(1000 10000 100000 1000000)
  flat_sizes=(1000 10000 100000)
  move_sizes=(100000 1000000)
  floor_size=1000000
  heavy_mb=300
  big_mb=1024
  add_count=10000
  move_count=10000
  base=100000
  runs=(--warmup 2 --runs 10)
  big_runs=(--warmup 1 --runs 5)
fi

# One JSON file per comparison, the commands alternated; the reference command comes last.
measure() {
  local name=$1; shift
  echo "== $name"
  python3 "$root/bench/alternate.py" --export-json "$results/$name.json" "$@" | tee "$results/$name.txt"
}

# The full names of a container's entries, one a line, as list --json gives them.
entry_names() {
  "$cli" list --json "$1" | sed -n 's/.*"name": "\(.*\)", "size".*/\1/p' | sed 's/\\\\/\\/g'
}

echo "Generating containers in $work"
for n in "${tree_sizes[@]}"; do
  "$gen" pak "$n" "$work/tree$n.pak" --tar "$work/tree$n.tar"
  "$gen" gob2 "$n" "$work/tree$n.gob"
done
for n in "${flat_sizes[@]}"; do
  "$gen" gob "$n" "$work/flat$n.gob" --tar "$work/flat$n.tar"
  "$gen" lab "$n" "$work/flat$n.lab"
done
"$gen" flatpak "$base" "$work/flat$base.pak"
"$gen" heavy "$heavy_mb" "$work/heavy.pak" --tar "$work/heavy.tar"
mkdir -p "$work/new"
"$gen" files "$add_count" "$work/new"

# 1. Open and list every entry, against tar -tf of the same entries.
for n in "${tree_sizes[@]}"; do
  r=("${runs[@]}"); [ "$n" -ge 1000000 ] && r=("${big_runs[@]}")
  measure "list-pak-$n" "${r[@]}" "$cli list $work/tree$n.pak" "$cli list $work/tree$n.gob" \
    "tar -tf $work/tree$n.tar"
done
for n in "${flat_sizes[@]}"; do
  measure "list-flat-$n" "${runs[@]}" "$cli list $work/flat$n.gob" "$cli list $work/flat$n.lab" \
    "tar -tf $work/flat$n.tar"
done

# Listing against the floor: the least program that prints the same lines, per kind.
for kind in gob lab wad lfd; do
  "$gen" "$kind" "$floor_size" "$work/floor.$kind"
done
for kind in pak gob2 gob lab wad lfd; do
  file="$work/floor.$kind"
  case "$kind" in
    pak) file="$work/tree$floor_size.pak" ;;
    gob2) file="$work/tree$floor_size.gob" ;;
  esac
  measure "floor-$kind" "${big_runs[@]}" "$cli list $file" "$floor $kind $file"
done
rm -f "$work"/floor.*

# 2. Extract everything, against tar -xf of the same files into an empty directory.
printf '%s\n' "rm -rf $work/out && mkdir $work/out" >"$work/fresh-out.sh"
fresh=(--prepare "bash $work/fresh-out.sh")
# The reference last: cp -r of the tree the entries were extracted to, the same files
# written from files already apart; tar -xf of the same files as well.
rm -rf "$work/tree" && mkdir "$work/tree"
"$cli" extract "$work/heavy.pak" --directory "$work/tree" >/dev/null
measure extract-heavy "${big_runs[@]}" "${fresh[@]}" \
  "$cli extract $work/heavy.pak --directory $work/out" "tar -xf $work/heavy.tar -C $work/out" \
  "cp -r $work/tree $work/out"
wad=$(dpkg -L freedoom | grep '/freedoom2\.wad$' | head -n 1)
rm -rf "$work/tree" && mkdir "$work/tree"
"$cli" extract "$wad" --directory "$work/tree" >/dev/null
tar -cf "$work/wad.tar" -C "$work/tree" .
measure extract-wad "${runs[@]}" "${fresh[@]}" \
  "$cli extract $wad --directory $work/out" "tar -xf $work/wad.tar -C $work/out" "cp -r $work/tree $work/out"
# The same entries of the base size against cp -r of the tree they were extracted to,
# each file placed either way: written unnamed and linked into place (where the file
# system allows, as here), or written under a temporary name and renamed.
for kind in pak gob; do
  file="$work/tree$base.pak"
  [ "$kind" = gob ] && file="$work/flat$base.gob"
  rm -rf "$work/tree" && mkdir "$work/tree"
  "$cli" extract "$file" --directory "$work/tree" >/dev/null
  measure "extract-$kind-$base" "${big_runs[@]}" "${fresh[@]}" \
    "$cli extract $file --directory $work/out" "$build/bench/quiver-bench-extract named $file $work/out" \
    "cp -r $work/tree $work/out"
done
rm -rf "$work/out" "$work/tree"

# 3. Add files to the base PAK, against tar -rf appending the same files to a tar of the
# same entries; delete one entry, against cp of the container then sync.
pak="$work/tree$base.pak"
entry_names "$pak" >"$work/names.txt"
first=$(sed -n 1p "$work/names.txt")
measure add "${runs[@]}" --prepare "cp $pak $work/edit.pak && cp $work/tree$base.tar $work/edit.tar" \
  "$cli add $work/edit.pak $work/new" "tar -rf $work/edit.tar -C $work new"
# A rebuild syncs its image before the exchange; cp then sync gives the same durability.
printf '%s\n' "cp $pak $work/copy.pak && sync $work/copy.pak" >"$work/cp-sync.sh"
measure delete "${runs[@]}" --prepare "cp $pak $work/edit.pak" \
  "$cli delete $work/edit.pak '$first'" "cp $pak $work/copy.pak" "bash $work/cp-sync.sh"
rm -f "$work/copy.pak" "$work/edit.pak" "$work/edit.~pa" "$work/edit.tar"

# What keeping versions costs: one file added to the big PAK (the whole container
# rewritten), its previous file taken into the history, against the same add keeping
# none.
"$gen" big "$big_mb" "$work/history-base.pak"
# The first file found; find stops there, so no pipe is cut short under pipefail.
one=$(find "$work/new" -type f -print -quit)
measure history "${big_runs[@]}" --prepare "cp $work/history-base.pak $work/history.pak" \
  "$cli add $work/history.pak $one" "$cli add $work/history.pak $one --history-versions 0"
"$cli" history --clear "$work/history.pak"
rm -f "$work"/history*

# 4. Move entries into another directory, and rename one, in place.
for n in "${move_sizes[@]}"; do
  # Every (n / move_count)-th entry, spread over the whole container.
  entry_names "$work/tree$n.pak" | awk -v step=$((n / move_count)) -v most="$move_count" \
    'NR % step == 1 && count < most { print; count++ }' >"$work/move$n.txt"
  printf '%s\n' "#!/usr/bin/env bash" "xargs -d '\n' -a $work/move$n.txt $cli move $work/edit.pak moved" \
    >"$work/move$n.sh"
  r=("${runs[@]}"); [ "$n" -ge 1000000 ] && r=("${big_runs[@]}")
  measure "move-$n" "${r[@]}" --prepare "cp $work/tree$n.pak $work/edit.pak" \
    "bash $work/move$n.sh" "$cli rename $work/edit.pak '$first' renamed.dat" "$cli info $work/edit.pak"
  rm -f "$work/edit.pak"
done
if [ -x "$build/bench/quiver-bench-core" ]; then
  cp "$pak" "$work/core.pak"
  echo "== core-$base"
  "$build/bench/quiver-bench-core" --benchmark_repetitions=$([ "$mode" = smoke ] && echo 1 || echo 5) \
    --benchmark_report_aggregates_only=true --benchmark_out="$results/core.json" \
    --benchmark_out_format=json "$work/core.pak" >"$results/core.txt" 2>&1
  grep -E '^(Open|Reload|RenameOne)' "$results/core.txt" || true
  rm -f "$work/core.pak"
fi

# 4b. Comparing two PAKs of the base size that differ in 1% of their entries (the last
# byte of each, its size kept, so every pair of equal size is read), against diff -r of
# the two trees extracted from them and cmp of the two files; and the same PAK against
# a copy of itself, read whole, against cmp of the two equal files.
"$gen" pak "$base" "$work/diff-b.pak" --vary 100
cp "$pak" "$work/diff-same.pak"
mkdir -p "$work/diff-a" "$work/diff-b"
"$cli" extract "$pak" -C "$work/diff-a"
"$cli" extract "$work/diff-b.pak" -C "$work/diff-b"
measure "diff-$base" "${runs[@]}" -i "$cli diff $pak $work/diff-b.pak" "$cli diff $pak $work/diff-same.pak" \
  "diff -r $work/diff-a $work/diff-b" "cmp $pak $work/diff-b.pak" "cmp $pak $work/diff-same.pak"
rm -rf "$work/diff-a" "$work/diff-b" "$work/diff-b.pak" "$work/diff-same.pak"

# Decoding every picture of freedoom2.wad, and classifying its lumps, in process.
if [ -x "$build/bench/quiver-bench-decode" ]; then
  echo "== decode-freedoom2"
  "$build/bench/quiver-bench-decode" --benchmark_repetitions=$([ "$mode" = smoke ] && echo 1 || echo 5) \
    --benchmark_report_aggregates_only=true --benchmark_out="$results/decode.json" \
    --benchmark_out_format=json "$wad" >"$results/decode.txt" 2>&1
  grep -E '^(ClassifyWad|DecodeAllPictures|EncodeAllPictures)' "$results/decode.txt" || true
fi

# The thumbnailer's command on freedoom2.wad, as a file manager runs it for each file it
# shows (goal: under 100 ms), against quiver-cli info, which only opens the file.
measure thumbnail-freedoom2 "${runs[@]}" "$cli thumbnail --size 256 $wad $work/thumb.png" "$cli info $wad"
rm -f "$work/thumb.png"

# 5. The window: the list of the flat base PAK filled, alternated with quiver-cli list of
# it in the same run. (A PAK with directories shows only its tree at first, with an empty
# list at its root.)
if [ -x "$build/bench/quiver-bench-window" ]; then
  echo "== window"
  wruns=$([ "$mode" = smoke ] && echo 1 || echo 5)
  "$build/bench/quiver-bench-window" "$work/flat$base.pak" "$wruns" "$cli" list "$work/flat$base.pak" 2>/dev/null |
    tee "$results/window-flat.txt"
  # Finding: every entry of the largest PAK in one list, then a filter typed over them,
  # and that list sorted.
  "$build/bench/quiver-bench-window" "$work/tree${tree_sizes[-1]}.pak" "$wruns" 2>/dev/null |
    tee "$results/window-find.txt"
  # The largest flat PAK: the list shown, and the window's peak memory through it all.
  window_big=$([ "$mode" = smoke ] && echo 1000 || echo 1000000)
  # Then Compare With... a copy of it whose every 100th entry differs in its last byte.
  "$gen" flatpak "$window_big" "$work/flatbig.pak"
  "$gen" flatpak "$window_big" "$work/flatbig-b.pak" --vary 100
  QUIVER_BENCH_COMPARE_WITH="$work/flatbig-b.pak" \
    "$build/bench/quiver-bench-window" "$work/flatbig.pak" "$wruns" "$cli" list "$work/flatbig.pak" 2>/dev/null |
    tee "$results/window-flat-big.txt"
  rm -f "$work/flatbig-b.pak"
fi
if [ -x "$build/bench/quiver-bench-window" ] || [ "$mode" = full ]; then
  # quiver-cli adding the new files to the largest flat PAK, for its peak memory.
  window_big=$([ "$mode" = smoke ] && echo 1000 || echo 1000000)
  [ -f "$work/flatbig.pak" ] || "$gen" flatpak "$window_big" "$work/flatbig.pak"
  /usr/bin/time -v -o "$results/memory-add.txt" "$cli" add "$work/flatbig.pak" "$work/new" >/dev/null
  rm -rf "$work/flatbig.pak" "$work"/flatbig.*
  # The same add into a WAD and a GOB 2.0 of as many entries, whose rebuilds share the
  # list and the writer's records.
  for kind in wad gob2; do
    "$gen" "$kind" "$window_big" "$work/addbig.$kind"
    /usr/bin/time -v -o "$results/memory-add-$kind.txt" "$cli" add "$work/addbig.$kind" "$work/new" >/dev/null
    rm -rf "$work"/addbig.*
  done
  for kind in "" -wad -gob2; do
    echo "add$kind: $(grep 'Maximum resident' "$results/memory-add$kind.txt")"
  done
fi
if [ -x "$build/bench/quiver-bench-window" ]; then
  # Extracting a PAK of 16 big entries through the window's menu: how long the window goes
  # without a paint, with a timer asking for one every 5 ms, and the extraction's time.
  "$gen" big "$big_mb" "$work/big.pak"
  "$build/bench/quiver-bench-responsive" "$work/big.pak" "$work/bigout" 2>"$results/window-responsive.err" |
    tee "$results/window-responsive.txt"
  rm -rf "$work/big.pak" "$work/bigout"
fi

# 6. Peak memory of opening and listing the largest PAK (GNU time, maximum resident set).
largest=${tree_sizes[-1]}
echo "== memory-$largest"
/usr/bin/time -v "$cli" list "$work/tree$largest.pak" 2>"$results/memory-list.txt" >/dev/null
/usr/bin/time -v "$cli" info "$work/tree$largest.pak" 2>"$results/memory-info.txt" >/dev/null
grep 'Maximum resident' "$results/memory-list.txt"

# 8. The peers Debian provides, each measured next to quiver-cli doing the same job: deutex
# on the freedoom WADs, and quiver-bench-physfs (a small reader over PhysicsFS) on those and
# on the PAKs. PhysicsFS reads no GOB 2.0.
physfs="$build/bench/quiver-bench-physfs"
deutex=$(command -v deutex || echo /usr/games/deutex)
for game in 1 2; do
  file=$(dpkg -L freedoom | grep "/freedoom$game\.wad\$" | head -n 1)
  # deutex wants the game's main WAD, under a name it knows, in the current directory, and
  # takes the extraction directory in lower case: it runs from beside that WAD, into ../out.
  main=doom.wad; [ "$game" = 2 ] && main=doom2.wad
  mkdir -p "$work/iwad$game" && ln -sf "$file" "$work/iwad$game/$main"
  (
    cd "$work/iwad$game"
    measure "peer-list-freedoom$game" "${runs[@]}" "$cli list $file" "$physfs list $file" "$deutex -wadir $file"
    measure "peer-extract-freedoom$game" "${big_runs[@]}" "${fresh[@]}" "$cli extract $file --directory $work/out" \
      "$physfs extract $file $work/out" "$deutex -dir ../out -xtract $file"
    # Pictures to PNG and sounds to WAV: deutex converts them as it extracts everything.
    measure "peer-export-freedoom$game" "${big_runs[@]}" "${fresh[@]}" "$cli export $file --directory $work/out" \
      "$deutex -dir ../out -xtract $file"
  )
done
# PhysicsFS keeps an archive's names in a hash table of 64 buckets that never grows, so
# opening a PAK and finding each of its files take time in the square of the entries: a
# run on 100,000 entries takes seconds, on 1,000,000 it would take twenty minutes.
peer_sizes=("${tree_sizes[@]:0:3}")
for n in "${peer_sizes[@]}"; do
  r=("${runs[@]}"); [ "$n" -ge 100000 ] && r=(--warmup 1 --runs 5)
  measure "peer-list-pak-$n" "${r[@]}" "$cli list $work/tree$n.pak" "$physfs list $work/tree$n.pak"
done
n=${peer_sizes[1]:-${peer_sizes[0]}}
measure "peer-extract-pak-$n" "${big_runs[@]}" "${fresh[@]}" \
  "$cli extract $work/tree$n.pak --directory $work/out" "$physfs extract $work/tree$n.pak $work/out"
measure peer-extract-heavy "${big_runs[@]}" "${fresh[@]}" \
  "$cli extract $work/heavy.pak --directory $work/out" "$physfs extract $work/heavy.pak $work/out"
rm -rf "$work/out"

python3 bench/report.py "$results" "$mode"
echo "Results: $results/results.md and $results/scaling.png"
if [ "$publish" = 1 ] && [ "$mode" = full ]; then
  python3 bench/report.py "$results" "$mode" --publish docs/BENCHMARKS.md
  cp "$results/scaling.png" docs/benchmarks-scaling.png
  echo "Published to docs/BENCHMARKS.md"
fi
