#!/usr/bin/env bash
# The Windows quiver-cli, run under Wine, against the host's on the same work: a listing
# and a full extraction of freedoom2.wad, and new, add and delete on every writable kind
# must give the same bytes. The only difference allowed is the one Windows makes by
# design: a "\" in a name of a kind without directories (Doom's VILE\1 sprites) cannot
# be a file name there, so those entries are refused instead of written.
#
#   bash tests/windows/compare-cli.sh HOST_QUIVER_CLI WINDOWS_QUIVER_CLI_EXE
set -euo pipefail

host=$(realpath "$1")
windows=$(realpath "$2")
wad=""
for candidate in /usr/share/games/doom/freedoom2.wad; do
  [ -f "$candidate" ] && wad=$candidate
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Edits keep their history there, not in the user's.
export XDG_STATE_HOME="$work/state"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Runs one quiver-cli in a directory of its own below $work; "host" or "windows".
run() {
  local side=$1
  shift
  mkdir -p "$work/$side"
  if [ "$side" = host ]; then
    (cd "$work/$side" && "$host" "$@")
  else
    (cd "$work/$side" && wine "$windows" "$@")
  fi
}

same() {
  local what=$1 a=$2 b=$3
  if ! cmp -s "$a" "$b"; then
    fail "$what differs"
    diff <(head -c 2000 "$a" | od -c | head -20) <(head -c 2000 "$b" | od -c | head -20) || true
  fi
}

if [ -n "$wad" ]; then
  for side in host windows; do
    run $side list --json "$wad" >"$work/list-$side.json"
    run $side info --json "$wad" >"$work/info-$side.json"
  done
  same "list --json of freedoom2.wad" "$work/list-host.json" "$work/list-windows.json"
  same "info --json of freedoom2.wad" "$work/info-host.json" "$work/info-windows.json"

  for side in host windows; do
    mkdir -p "$work/$side/out"
    status=0
    run $side extract "$wad" -C out >/dev/null 2>"$work/extract-$side.err" || status=$?
    echo "$status" >"$work/extract-$side.status"
  done
  [ "$(cat "$work/extract-host.status")" = 0 ] || fail "the host's extraction failed: $(head -3 "$work/extract-host.err")"
  # Windows refuses the names holding "\", and only those.
  refused=$(grep -c '^Refused to extract ".*\\.*": ' "$work/extract-windows.err" || true)
  others=$(grep -vc '^Refused to extract ".*\\.*": ' "$work/extract-windows.err" || true)
  expected=$(cd "$work/host/out" && find . -type f -name '*\\*' | wc -l)
  [ "$refused" = "$expected" ] || fail "Windows refused $refused entries with \\ in their names, not $expected"
  [ "$others" = 0 ] || fail "Windows reported more than the refused names: $(grep -v '^Refused' "$work/extract-windows.err" | head -3)"
  (cd "$work/host/out" && find . -type f ! -name '*\\*' -print0 | sort -z | xargs -0 sha256sum) >"$work/tree-host"
  (cd "$work/windows/out" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/tree-windows"
  same "the extracted files of freedoom2.wad" "$work/tree-host" "$work/tree-windows"
else
  echo "freedoom2.wad not found (Debian's freedoom package): its listing and extraction are not compared"
fi

# New, add and delete on every writable kind, from the same files.
for side in host windows; do
  mkdir -p "$work/$side/files/sub"
  printf 'alpha\n' >"$work/$side/files/ALPHA.TXT"
  head -c 70000 /dev/zero | tr '\0' 'b' >"$work/$side/files/BETA.DAT"
  printf 'gamma' >"$work/$side/files/sub/GAMMA.COG"
  # A name outside ASCII: UTF-8 here, UTF-16 to Windows, the same bytes in the container.
  printf 'delta' >"$work/$side/files/café.txt"
done
for kind in gob lfd lab jkgob goo pak; do
  case $kind in
    jkgob) file=res.gob ;;
    *) file=test.$kind ;;
  esac
  for side in host windows; do
    rm -f "$work/$side/$file"
    run $side new $kind "$file" >/dev/null
    run $side add "$file" files/ALPHA.TXT files/BETA.DAT files/sub/GAMMA.COG files/café.txt >/dev/null
    cp "$work/$side/$file" "$work/$side/$file.added"
  done
  # The first entry, under the name the kind gave it.
  first=$(run host list "$file" | head -n 1 | cut -f 2)
  for side in host windows; do
    run $side delete "$file" "$first" >/dev/null
  done
  same "$kind after new and add" "$work/host/$file.added" "$work/windows/$file.added"
  same "$kind after delete" "$work/host/$file" "$work/windows/$file"
done

# Extraction below a directory whose path is longer than the 260 characters of Windows'
# old limit, and the names read back.
long=$(printf 'd%.0s' {1..60})
long="$long/$long/$long/$long/$long"
for side in host windows; do
  mkdir -p "$work/$side/$long"
  run $side extract test.pak -C "$long" >/dev/null
  run $side list --json test.pak >"$work/names-$side.json"
  (cd "$work/$side/$long" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/long-$side"
done
same "the extraction below a long path" "$work/long-host" "$work/long-windows"
same "list --json of names outside ASCII" "$work/names-host.json" "$work/names-windows.json"
grep -q 'caf\\u00c3\\u00a9.txt' "$work/names-host.json" || fail "café.txt is not stored as its UTF-8 bytes"

if [ "$failures" -gt 0 ]; then
  echo "The Windows quiver-cli differs from the host's in $failures comparisons"
  exit 1
fi
echo "The Windows quiver-cli under Wine gives the host's bytes"
