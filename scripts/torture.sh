#!/usr/bin/env bash
# Edits of every writable kind under kills and signals, edits racing for one container,
# a full small tmpfs, and the same on exFAT, whose clock keeps whole seconds. It checks
#   - the container's path holds a sound container, byte for byte the old one or the one
#     the same command makes when left alone (an in-place rename or move that is killed
#     may be partial, but never changes another entry);
#   - once it holds the new one, the backup holds the old one, or, after kill -9 between
#     the two renames, the previous file lies beside it for the next edit to make the
#     backup;
#   - a command that exited 0 did not lose its change, and of two racing edits the
#     container shows what one, the other, or both in some order make;
#   - no temporary file or lock is left once a command has finished, or after a signal
#     that can be caught.
# Takes some minutes; it is not one of the tests. The signal sweep needs strace, the
# tmpfs and the exFAT parts root (and exFAT a loop device, /dev/fuse and exfat-fuse);
# each is skipped with a message where it cannot run.
#
#   bash scripts/torture.sh [BUILD_DIR] [ROUNDS] [PART...]
#
# PARTs (all when none is given): signals, sweep, races, tmpfs, exfat.
set -uo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
rounds="${2:-40}"
parts="${*:3}"
[ -n "$parts" ] || parts="signals sweep races tmpfs exfat"
part() { [[ " $parts " == *" $1 "* ]]; }
cli="$(pwd)/$build/cli/quiver-cli"
if [ ! -x "$cli" ]; then
  echo "no quiver-cli in $build/cli: build it first (cmake --build $build --target quiver-cli)" >&2
  exit 2
fi

work="$(mktemp -d)"
# The edits keep their history there, not in the user's.
export XDG_STATE_HOME="$work/state"
mounted=()
loops=()
cleanup() {
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null; done
  for l in "${loops[@]}"; do losetup -d "$l" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

have_strace=0
command -v strace >/dev/null && have_strace=1

digest() { sha256sum "$1" 2>/dev/null | cut -d' ' -f1; }
# The temporary files and locks of edits in a directory.
leftovers() { find "$1" -maxdepth 1 -name '*.quiver-*' -printf '%f ' ; }
# The previous file a kill left between the swap and the backup.
previous_left() { find "$(dirname "$1")" -maxdepth 1 -name "$(basename "$1").quiver-*.prev" | head -1; }
# quiver-cli's backup name: a tilde after the dot, the extension cut to three characters.
backup_of() {
  local path="$1" stem="${1%.*}" ext="${1##*.}"
  echo "$stem.~${ext:0:2}"
}
# A random pause of up to $1 milliseconds.
pause() { sleep "$(printf '0.%03d' $((RANDOM % $1)))"; }
listing() { "$cli" list "$1" 2>/dev/null; }
# Runs the words of a command with @C standing for the container.
run_on() {
  local c="$1"
  shift
  local args=("$@")
  for i in "${!args[@]}"; do [ "${args[$i]}" = "@C" ] && args[$i]="$c"; done
  "$cli" "${args[@]}"
}
signal_name() { kill -l "$1" 2>/dev/null || echo "$1"; }

src="$work/src"
mkdir -p "$src"
head -c 3000000 /dev/urandom >"$src/big.bin"
for i in $(seq 0 19); do head -c $((RANDOM * 4)) /dev/urandom >"$src/f$i.txt"; done
for z in A B C; do : >"$src/$z"; done
for m in P_START P1_START P1_END P2_START P2_END P3_START P3_END P_END; do : >"$src/$m"; done
head -c 4000 /dev/urandom >"$src/D"

# The command of round r on container c of a kind. Sets the array cmd.
choose() {
  local kind="$1" c="$2" r="$3" ops=(add delete new)
  case "$kind" in
  gob) ops+=(rename) ;;
  jkgob | goo | pak) ops+=(rename move) ;;
  wad) ops+=(rename add-after move-to-index delete-index) ;;
  esac
  local op="${ops[$((r % ${#ops[@]}))]}"
  local first count
  first="$("$cli" list "$c" | sed -n 2p | cut -f2)"
  count="$("$cli" list "$c" | wc -l)"
  head -c $((RANDOM * 2)) /dev/urandom >"$src/a$r.txt"
  case "$op" in
  add) cmd=(add "$c" "$src/a$r.txt") ;;
  delete) cmd=(delete "$c" "$first") ;;
  new) cmd=(new "$kind" "$c" --overwrite "$src/big.bin" "$src/f$((r % 20)).txt" "$src/a$r.txt") ;;
  rename) [ "$kind" = wad ] && cmd=(rename "$c" "$first" "R$r") || cmd=(rename "$c" "$first" "r$r.txt") ;;
  move) cmd=(move "$c" "d$r" "$first") ;;
  add-after) cmd=(add "$c" "$src/a$r.txt" --index 1) ;;
  move-to-index) cmd=(move --to-index 0 "$c" --index $((count - 1))) ;;
  delete-index) cmd=(delete --index 0 "$c") ;;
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

# Checks the container after cmd ended with status; label names the case.
check_after() {
  local c="$1" before="$2" expected="$3" status="$4" catchable="$5" label="$6"
  local now backup prev
  now="$(digest "$c")"
  backup="$(backup_of "$c")"
  "$cli" check "$c" >/dev/null 2>&1 || fail "$label: $c is no sound container"
  # An in-place rename or move of one entry writes one record: even killed, it leaves
  # the old container or the new one, never another entry changed.
  [ "$now" != "$before" ] && [ "$now" != "$expected" ] && fail "$label: neither the old nor the new container"
  [ "$status" = 0 ] && [ "$now" != "$expected" ] && fail "$label: exited 0 but its change is not in $c"
  if [ "$now" = "$expected" ] && [ "$now" != "$before" ]; then
    case "${cmd[0]}:${cmd[1]}" in
    rename:* | move:[!-]*) ;;
    *)
      prev="$(previous_left "$c")"
      if [ "$(digest "$backup")" != "$before" ]; then
        if [ "$catchable" = 1 ] || [ -z "$prev" ] || [ "$(digest "$prev")" != "$before" ]; then
          fail "$label: the backup is not the previous container"
        fi
      fi
      ;;
    esac
  fi
  if [ "$status" = 0 ] || [ "$catchable" = 1 ]; then
    [ -z "$(leftovers "$(dirname "$c")")" ] || fail "$label: left $(leftovers "$(dirname "$c")")"
  fi
}

# Every edit of a kind ended at random moments, by kill -9 and by the signals that can
# be caught, in turn.
kills() {
  local kind="$1" c="$2" killed=0 done=0
  local signals=(KILL TERM HUP INT QUIT)
  for r in $(seq 1 "$rounds"); do
    choose "$kind" "$c" "$r"
    local before expected status sig catchable=1
    sig="${signals[$((r % ${#signals[@]}))]}"
    [ "$sig" = KILL ] && catchable=0
    before="$(digest "$c")"
    expected="$(expected_digest "$c")"
    # A shell starts background commands with INT and QUIT ignored; these get them back.
    env --default-signal=INT,QUIT "$cli" "${cmd[@]}" >/dev/null 2>&1 &
    local pid=$!
    pause 60
    kill -s "$sig" "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=$?
    [ "$status" -gt 128 ] && killed=$((killed + 1)) || done=$((done + 1))
    check_after "$c" "$before" "$expected" "$status" "$catchable" "$kind ${cmd[*]:0:2} round $r (SIG$sig)"
  done
  # The next edit of the container removes what the killed ones left.
  "$cli" add "$c" "$src/f1.txt" >/dev/null 2>&1 || fail "$kind: the edit after the kills failed"
  [ -z "$(leftovers "$(dirname "$c")")" ] || fail "$kind: left after the next edit: $(leftovers "$(dirname "$c")")"
  echo "  $kind: $killed ended by a signal, $done finished first"
}

# A signal that can be caught, delivered at each system call of an edit in turn (the
# n-th call of each kind of call, through strace): wherever it lands, the container is
# whole, the backup right and nothing left beside them.
sweep() {
  local kind="$1" c="$2" sig="$3" points=0
  shift 3
  cmd=("$@")
  local pristine="$work/sweep-pristine"
  cp -p "$c" "$pristine"
  local before expected
  before="$(digest "$c")"
  expected="$(expected_digest "$c")"
  strace -f -qq -o "$work/trace" "$cli" "${cmd[@]}" >/dev/null 2>&1
  cp -p "$pristine" "$c"
  local calls
  calls="$(sed -n 's/^[0-9]* *\([a-z_0-9]*\)(.*/\1/p' "$work/trace" | sort | uniq -c | awk '{print $2 ":" $1}')"
  for call in $calls; do
    local name="${call%%:*}" count="${call##*:}"
    case "$name" in execve | exit_group) continue ;; esac
    for n in $(seq 1 "$count"); do
      cp -p "$pristine" "$c"
      rm -f "$(backup_of "$c")"
      before="$(digest "$c")"
      # In a subshell, whose end by the signal the shell then does not announce.
      (strace -f -qq -o /dev/null -e trace="$name" -e inject="$name:signal=SIG$sig:when=$n" \
        "$cli" "${cmd[@]}" >/dev/null 2>&1) 2>/dev/null
      local status=$?
      points=$((points + 1))
      check_after "$c" "$before" "$expected" "$status" 1 "$kind ${cmd[*]:0:2} SIG$sig at $name #$n"
    done
  done
  cp -p "$pristine" "$c"
  echo "  $kind ${cmd[0]} SIG$sig: $points system-call points"
}

# Two edits of one container at once: a and b are command words with @C for the
# container. With strace the first waits at its lock for 300 ms, after reading the
# container, while the second runs: the listing it read is then stale. The container
# must show what a alone, b alone, or both in some order make, as their exit statuses
# say, and a refusal must be one of the safe ones.
race_count=0
race() {
  local c="$1" a="$2" b="$3" label="$4"
  local base="$work/race-base"
  cp -p "$c" "$base"
  local la lb lab lba
  # shellcheck disable=SC2086
  {
    cp -p "$base" "$c" && run_on "$c" $a >/dev/null 2>&1 && la="$(listing "$c")" || la="refused"
    cp -p "$base" "$c" && run_on "$c" $b >/dev/null 2>&1 && lb="$(listing "$c")" || lb="refused"
    cp -p "$base" "$c"
    if run_on "$c" $a >/dev/null 2>&1 && run_on "$c" $b >/dev/null 2>&1; then lab="$(listing "$c")"; else lab="none"; fi
    cp -p "$base" "$c"
    if run_on "$c" $b >/dev/null 2>&1 && run_on "$c" $a >/dev/null 2>&1; then lba="$(listing "$c")"; else lba="none"; fi
  }
  cp -p "$base" "$c"
  rm -f "$(backup_of "$c")"
  local before
  before="$(listing "$c")"
  # shellcheck disable=SC2086
  if [ "$have_strace" = 1 ]; then
    strace -f -qq -o /dev/null -e trace=flock -e inject=flock:delay_enter=300000:when=1 \
      "$cli" $(for w in $a; do [ "$w" = @C ] && echo "$c" || echo "$w"; done) >"$work/a.out" 2>&1 &
    local first=$!
    sleep 0.1
  else
    run_on "$c" $a >"$work/a.out" 2>&1 &
    local first=$!
    pause 3
  fi
  # shellcheck disable=SC2086
  run_on "$c" $b >"$work/b.out" 2>&1 &
  local second=$!
  wait "$first"
  local sa=$?
  wait "$second"
  local sb=$?
  local now
  now="$(listing "$c")"
  race_count=$((race_count + 1))
  local ok=0
  case "$sa$sb" in
  00) { [ "$now" = "$lab" ] || [ "$now" = "$lba" ]; } && ok=1 ;;
  0*) [ "$now" = "$la" ] && ok=1 ;;
  *0) [ "$now" = "$lb" ] && ok=1 ;;
  *) [ "$now" = "$before" ] && ok=1 ;;
  esac
  [ "$ok" = 1 ] || fail "$label: exit statuses $sa and $sb, but the container shows $(echo "$now" | cut -f2 | tr '\n' ' ')"
  for out in a b; do
    if [ -s "$work/$out.out" ] && ! grep -q -e "is being changed by another program; try again" \
      -e "File has be changed! reload." -e "already exists" -e "File not found: " "$work/$out.out"; then
      fail "$label: $(cat "$work/$out.out")"
    fi
  done
  "$cli" check "$c" >/dev/null 2>&1 || fail "$label: $c is no sound container"
  [ -z "$(leftovers "$(dirname "$c")")" ] || fail "$label: left $(leftovers "$(dirname "$c")")"
}

# The pairs of edits raced on a fresh container of each kind, both ways round.
races() {
  local kind="$1" c="$2" repeats=$(((rounds + 9) / 10))
  mkdir -p "$(dirname "$c")"
  if [ "$kind" = wad ]; then
    (cd "$src" && "$cli" new wad "$c" P_START P1_START P1_END P2_START P2_END P3_START P3_END P_END A B C D \
      f1.txt f2.txt >/dev/null) || { fail "$kind: cannot create $c"; return; }
  else
    local empty=()
    [ "$kind" = lfd ] || [ "$kind" = lab ] || empty=("$src/A" "$src/B")
    "$cli" new "$kind" "$c" "$src"/f[0-5].txt "${empty[@]}" >/dev/null || { fail "$kind: cannot create $c"; return; }
  fi
  local pairs=("add @C $src/f7.txt|add @C $src/f8.txt" "add @C $src/f7.txt|delete @C f1.txt")
  case "$kind" in
  gob) pairs+=("rename @C f2.txt r.txt|delete @C f1.txt" "rename @C f2.txt s.txt|rename @C f3.txt s.txt"
    "add @C $src/f7.txt|rename @C f4.txt q.txt" "rename @C A a2|delete @C f1.txt") ;;
  jkgob | goo | pak) pairs+=("rename @C f2.txt r.txt|delete @C f1.txt" "rename @C f2.txt s.txt|rename @C f3.txt s.txt"
    "add @C $src/f7.txt|rename @C f4.txt q.txt" "rename @C f2.txt f7.txt|add @C $src/f7.txt"
    "move @C d f2.txt|delete @C f1.txt" "rename @C B b2|delete @C A") ;;
  wad) pairs=("add @C $src/f7.txt|delete @C F1" "rename @C B NEWB|delete @C A" "rename @C P3_END P3_FOO|delete @C P2_END"
    "add @C $src/f7.txt --after D|rename @C C NEWC" "rename @C C NEWC|move --to-index 0 @C --index 12") ;;
  esac
  local pristine="$work/races-pristine"
  cp -p "$c" "$pristine"
  for pair in "${pairs[@]}"; do
    local a="${pair%%|*}" b="${pair##*|}"
    for i in $(seq 1 "$repeats"); do
      cp -p "$pristine" "$c"
      race "$c" "$a" "$b" "$kind: $a, then $b"
      cp -p "$pristine" "$c"
      race "$c" "$b" "$a" "$kind: $b, then $a"
    done
  done
  echo "  $kind: ${#pairs[@]} pairs, $((2 * repeats)) races each"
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
  mounted+=("$disk")
  head -c 4000000 /dev/urandom >"$work/four.bin"
  for kind in gob lfd lab jkgob goo pak wad; do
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
  echo "full tmpfs: every add that could not fit failed and left its container"
}

# An exFAT file system through FUSE: no hard links, and times in whole seconds, so an
# edit's clock check cannot see a rename in place made in the same second.
exfat_dir=""
mount_exfat() {
  if [ "$(id -u)" != 0 ]; then
    echo "exFAT: skipped (mounting needs root)"
    return 1
  fi
  if [ ! -e /dev/fuse ] || ! command -v mount.exfat-fuse >/dev/null || ! command -v mkfs.exfat >/dev/null; then
    echo "exFAT: skipped (needs /dev/fuse and the exfat-fuse and exfatprogs packages)"
    return 1
  fi
  local image="$work/exfat.img" dev
  truncate -s 256M "$image" && mkfs.exfat "$image" >/dev/null 2>&1 || { echo "exFAT: skipped (mkfs.exfat failed)"; return 1; }
  dev="$(losetup -f --show "$image" 2>/dev/null)" || { echo "exFAT: skipped (no loop device)"; return 1; }
  loops+=("$dev")
  exfat_dir="$work/exfat"
  mkdir -p "$exfat_dir"
  mount.exfat-fuse "$dev" "$exfat_dir" >/dev/null 2>&1 || { echo "exFAT: skipped (the mount failed)"; return 1; }
  mounted+=("$exfat_dir")
  return 0
}

kinds=("gob dark.gob" "lfd dark.lfd" "lab olwest.lab" "jkgob jk.gob" "goo jk.goo" "pak pak0.pak" "wad doom.wad"
  "wad2 gfx.wad" "wad3 halflife.wad")

part signals && echo "signals at random moments, $rounds rounds per kind (kill -9, TERM, HUP, INT, QUIT in turn):"
for row in "${kinds[@]}"; do
  part signals || break
  read -r kind file <<<"$row"
  mkdir -p "$work/$kind"
  c="$work/$kind/$file"
  (cd "$src" && "$cli" new "$kind" "$c" big.bin f*.txt >/dev/null) || { fail "$kind: cannot create $c"; continue; }
  kills "$kind" "$c"
done

if ! part sweep; then
  :
elif [ "$have_strace" = 1 ]; then
  echo "a signal at every system call of an edit:"
  for row in "pak pak0.pak" "wad doom.wad" "gob dark.gob"; do
    read -r kind file <<<"$row"
    c="$work/$kind/$file"
    (cd "$src" && "$cli" new "$kind" "$c" --overwrite f1.txt f2.txt f3.txt >/dev/null) || { fail "$kind: cannot create $c"; continue; }
    first="$("$cli" list "$c" | sed -n 1p | cut -f2)"
    [ "$kind" = wad ] && new_name=RN || new_name=rn.txt
    # Every edit under SIGTERM; the other signals take the same path through the
    # handler, and run over the rebuild and the rename in place of one kind.
    signals=(TERM)
    [ "$kind" = pak ] && signals+=(HUP QUIT INT)
    for sig in "${signals[@]}"; do
      sweep "$kind" "$c" "$sig" add "$c" "$src/f4.txt"
      [ "$sig" = TERM ] && sweep "$kind" "$c" "$sig" delete "$c" "$first"
      sweep "$kind" "$c" "$sig" rename "$c" "$first" "$new_name"
    done
  done
else
  echo "a signal at every system call: skipped (needs strace)"
fi

part races && echo "two edits racing for one container$([ "$have_strace" = 1 ] && echo ", the first held at its lock after reading"):"
for row in "${kinds[@]}"; do
  part races || break
  read -r kind file <<<"$row"
  races "$kind" "$work/races/$kind/$file"
done

part tmpfs && full_disk

if part exfat && mount_exfat; then
  echo "exFAT (whole-second times, no hard links):"
  for row in "gob dark.gob" "pak pak0.pak" "wad doom.wad"; do
    read -r kind file <<<"$row"
    mkdir -p "$exfat_dir/$kind"
    c="$exfat_dir/$kind/$file"
    (cd "$src" && "$cli" new "$kind" "$c" big.bin f*.txt >/dev/null) || { fail "exFAT $kind: cannot create $c"; continue; }
    kills "$kind" "$c"
    races "$kind" "$exfat_dir/races/$kind/$file"
  done
fi

echo "$race_count races in all"
if [ "$failures" != 0 ]; then
  echo "$failures failures" >&2
  exit 1
fi
echo "all held"
