#!/usr/bin/env bash
# Edits of every writable kind under kill -9 at random moments, two edits racing for one
# container, and a full small tmpfs. After each it checks that
#   - the container's path holds a sound container, byte for byte the old one or the one
#     the same command makes when left alone,
#   - once it holds the new one, the backup holds the old one,
#   - a command that exited 0 did not lose its change, and
#   - no temporary file or lock is left once a command has finished.
# Takes some minutes; it is not one of the tests. The tmpfs part needs root and is
# skipped with a message otherwise.
#
#   bash scripts/torture.sh [BUILD_DIR] [ROUNDS]
set -uo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
rounds="${2:-40}"
cli="$(pwd)/$build/cli/quiver-cli"
if [ ! -x "$cli" ]; then
  echo "no quiver-cli in $build/cli: build it first (cmake --build $build --target quiver-cli)" >&2
  exit 2
fi

work="$(mktemp -d)"
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

digest() { sha256sum "$1" 2>/dev/null | cut -d' ' -f1; }
# The temporary files and locks of edits in a directory.
leftovers() { find "$1" -maxdepth 1 -name '*.quiver-*' -printf '%f ' ; }
# quiver-cli's backup name: a tilde after the dot, the extension cut to three characters.
backup_of() {
  local path="$1" stem="${1%.*}" ext="${1##*.}"
  echo "$stem.~${ext:0:2}"
}
# A random pause of up to $1 milliseconds.
pause() { sleep "$(printf '0.%03d' $((RANDOM % $1)))"; }

src="$work/src"
mkdir -p "$src"
head -c 3000000 /dev/urandom >"$src/big.bin"
for i in $(seq 0 19); do head -c $((RANDOM * 4)) /dev/urandom >"$src/f$i.txt"; done

# The command of round r on container c of a kind: "add", "delete", "new" and, where the
# kind allows, "rename" and "move". Sets the array cmd.
choose() {
  local kind="$1" c="$2" r="$3" ops=(add delete new)
  case "$kind" in gob) ops+=(rename) ;; jkgob | goo | pak) ops+=(rename move) ;; esac
  local op="${ops[$((r % ${#ops[@]}))]}"
  local first
  first="$("$cli" list "$c" | sed -n 2p | cut -f2)"
  head -c $((RANDOM * 2)) /dev/urandom >"$src/a$r.txt"
  case "$op" in
  add) cmd=(add "$c" "$src/a$r.txt") ;;
  delete) cmd=(delete "$c" "$first") ;;
  new) cmd=(new "$kind" "$c" --overwrite "$src/big.bin" "$src/f$((r % 20)).txt" "$src/a$r.txt") ;;
  rename) cmd=(rename "$c" "$first" "r$r.txt") ;;
  move) cmd=(move "$c" "d$r" "$first") ;;
  esac
}

# What cmd makes of the container when it is left alone: its digest, from a copy.
expected_digest() {
  local c="$1" copy="$work/expect/$(basename "$1")"
  rm -rf "$work/expect" && mkdir -p "$work/expect"
  cp -p "$c" "$copy"
  local args=("${cmd[@]}")
  for i in "${!args[@]}"; do [ "${args[$i]}" = "$c" ] && args[$i]="$copy"; done
  "$cli" "${args[@]}" >/dev/null 2>&1 || { echo "none"; return; }
  digest "$copy"
}

kills() {
  local kind="$1" c="$2" killed=0 done=0
  for r in $(seq 1 "$rounds"); do
    choose "$kind" "$c" "$r"
    local before expected backup status now
    before="$(digest "$c")"
    expected="$(expected_digest "$c")"
    backup="$(backup_of "$c")"
    "$cli" "${cmd[@]}" >/dev/null 2>&1 &
    local pid=$!
    pause 60
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=$?
    [ "$status" = 137 ] && killed=$((killed + 1)) || done=$((done + 1))
    now="$(digest "$c")"
    "$cli" check "$c" >/dev/null 2>&1 || fail "$kind ${cmd[0]} round $r: $c is no sound container"
    if [ "$now" != "$before" ] && [ "$now" != "$expected" ]; then
      case "${cmd[0]}" in
      rename | move) fail "$kind ${cmd[0]} round $r: neither the old nor the new container (a partial in-place change)" ;;
      *) fail "$kind ${cmd[0]} round $r: neither the old nor the new container" ;;
      esac
    fi
    if [ "$status" = 0 ] && [ "$now" != "$expected" ]; then
      fail "$kind ${cmd[0]} round $r: exited 0 but its change is not in $c"
    fi
    if [ "$now" = "$expected" ] && [ "$now" != "$before" ]; then
      case "${cmd[0]}" in
      add | delete | new) [ "$(digest "$backup")" = "$before" ] || fail "$kind ${cmd[0]} round $r: the backup is not the previous container" ;;
      esac
    fi
    if [ "$status" != 137 ] && [ -n "$(leftovers "$(dirname "$c")")" ]; then
      fail "$kind ${cmd[0]} round $r: a finished command left $(leftovers "$(dirname "$c")")"
    fi
  done
  # The next edit of the container removes what the killed ones left.
  "$cli" add "$c" "$src/f1.txt" >/dev/null 2>&1 || fail "$kind: the edit after the kills failed"
  [ -z "$(leftovers "$(dirname "$c")")" ] || fail "$kind: left after the next edit: $(leftovers "$(dirname "$c")")"
  echo "  $kind: $killed killed, $done finished first"
}

races() {
  local kind="$1" c="$2" won=0 lost=0
  for r in $(seq 1 $((rounds / 2 + 1))); do
    head -c 20000 /dev/urandom >"$src/x$r.txt"
    head -c 20000 /dev/urandom >"$src/y$r.txt"
    # The second edit is an add, or where the kind renames in place every other time a
    # rename, which takes the same lock.
    local second_op=add first_entry
    first_entry="$("$cli" list "$c" | sed -n 1p | cut -f2)"
    case "$kind" in gob | jkgob | goo | pak) [ $((r % 2)) = 0 ] && second_op=rename ;; esac
    "$cli" add "$c" "$src/x$r.txt" >"$work/x.out" 2>&1 &
    local first=$!
    pause 3
    if [ "$second_op" = add ]; then
      "$cli" add "$c" "$src/y$r.txt" >"$work/y.out" 2>&1 &
    else
      "$cli" rename "$c" "$first_entry" "y$r.txt" >"$work/y.out" 2>&1 &
    fi
    local second=$!
    wait "$first"
    local a=$?
    wait "$second"
    local b=$?
    local listing
    listing="$("$cli" list "$c" | cut -f2)"
    [ "$a" = 0 ] && { grep -qi "^x$r\." <<<"$listing" || fail "$kind race $r: the first add exited 0 but its entry is gone"; }
    [ "$b" = 0 ] && { grep -qi -e "^y$r\." <<<"$listing" || fail "$kind race $r: the second $second_op exited 0 but its change is gone"; }
    for out in x y; do
      if [ -s "$work/$out.out" ] && ! grep -q -e "is being changed by another program; try again" \
        -e "File has be changed! reload." -e "appears to have been altered" "$work/$out.out"; then
        fail "$kind race $r: $(cat "$work/$out.out")"
      fi
    done
    [ "$a" = 0 ] && [ "$b" = 0 ] && won=$((won + 1)) || lost=$((lost + 1))
    "$cli" check "$c" >/dev/null 2>&1 || fail "$kind race $r: $c is no sound container"
    [ -z "$(leftovers "$(dirname "$c")")" ] || fail "$kind race $r: left $(leftovers "$(dirname "$c")")"
  done
  echo "  $kind: $won races where both edits went through one after the other, $lost where one was refused"
}

full_disk() {
  if [ "$(id -u)" != 0 ]; then
    echo "full tmpfs: skipped (mounting a tmpfs needs root)"
    return
  fi
  local disk="$work/full"
  mkdir -p "$disk"
  if ! mount -t tmpfs -o size=8m tmpfs "$disk" 2>/dev/null; then
    echo "full tmpfs: skipped (no tmpfs could be mounted here)"
    return
  fi
  mounted="$disk"
  head -c 4000000 /dev/urandom >"$work/four.bin"
  for kind in gob lfd lab jkgob goo pak; do
    local c="$disk/full.$kind"
    "$cli" new "$kind" "$c" "$src/big.bin" >/dev/null 2>&1 || { fail "full tmpfs $kind: no container to start with"; continue; }
    local before
    before="$(digest "$c")"
    if "$cli" add "$c" "$work/four.bin" >/dev/null 2>"$work/full.err"; then
      fail "full tmpfs $kind: an add that cannot fit succeeded"
    fi
    [ "$(digest "$c")" = "$before" ] || fail "full tmpfs $kind: the failed add changed the container"
    [ -z "$(leftovers "$disk")" ] || fail "full tmpfs $kind: the failed add left $(leftovers "$disk")"
    "$cli" add "$c" "$src/f2.txt" >/dev/null 2>&1 || fail "full tmpfs $kind: a small add after the full disk failed"
    rm -f "$c" "$(backup_of "$c")"
  done
  umount "$disk"
  mounted=""
  echo "full tmpfs: every add that could not fit failed and left its container"
}

echo "kill -9 at random moments, $rounds rounds per kind:"
for row in "gob dark.gob" "lfd dark.lfd" "lab olwest.lab" "jkgob jk.gob" "goo jk.goo" "pak pak0.pak"; do
  read -r kind file <<<"$row"
  mkdir -p "$work/$kind"
  c="$work/$kind/$file"
  "$cli" new "$kind" "$c" "$src/big.bin" "$src"/f*.txt >/dev/null || { fail "$kind: cannot create $c"; continue; }
  kills "$kind" "$c"
done

echo "two edits racing for one container:"
for row in "gob dark.gob" "lfd dark.lfd" "lab olwest.lab" "jkgob jk.gob" "goo jk.goo" "pak pak0.pak"; do
  read -r kind file <<<"$row"
  races "$kind" "$work/$kind/$file"
done

full_disk

if [ "$failures" != 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "all held"
