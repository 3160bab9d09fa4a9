#!/usr/bin/env bash
# The bash completion offers the commands, options and kinds that the tool's own help
# names, files and directories on disk, and the entries of the container on the line.
set -euo pipefail
completion=$(realpath "$1")
cli=$(realpath "$2")
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

PATH="$(cd "$(dirname "$cli")" && pwd):$PATH"
# compopt only works while readline completes; the options it sets do not change what
# is offered.
# shellcheck disable=SC2317 # called by the completion
compopt() { :; }
# shellcheck source=/dev/null
source "$completion"
complete -p quiver-cli >/dev/null || fail "no completion registered for quiver-cli"

offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _quiver_cli
  if ((${#COMPREPLY[@]} > 0)); then printf '%s\n' "${COMPREPLY[@]}" | sort; fi
}
# expect WHAT WANTED WORD...: the words of a command line, the last being completed.
expect() {
  local what=$1 wanted got
  wanted=$(if [[ -n $2 ]]; then sort <<<"$2"; fi)
  shift 2
  got=$(offered "$@")
  if [[ $got != "$wanted" ]]; then
    fail "$what: for [$*] offered"
    echo "    ${got//$'\n'/$'\n'    }"
    echo "  instead of"
    echo "    ${wanted//$'\n'/$'\n'    }"
  fi
}

# The options a command's help names in its usage lines and its table of options.
options_in_help() {
  "$cli" "$1" --help | sed -n '/^Usage:/,/^$/p; /^  -/p' |
    grep -oE -- '(^|[][ (,])--?[a-zA-Z][-a-zA-Z]*' | sed 's/^[][ (,]//'
}

commands=$("$cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z]\+\) .*/\1/p')
[[ -n $commands ]] || fail "no commands in quiver-cli --help"
expect "commands" "$(printf '%s\n' "$commands" --help --version)" quiver-cli ""
for command in $commands; do
  options=$({
    options_in_help "$command"
    echo --help
  } | sort -u)
  expect "options of $command" "$options" quiver-cli "$command" -
done
expect "kinds" "$("$cli" new --help | sed -n 's/^  \([a-z][a-z0-9]*\)  .*/\1/p')" quiver-cli new ""

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Its edits keep their history there, not in the user's.
export XDG_STATE_HOME="$scratch/state"
cd "$scratch"
mkdir -p mod/maps mod/progs
echo e1m1 >mod/maps/e1m1.bsp
echo e1m2 >mod/maps/e1m2.bsp
echo grunt >mod/progs/grunt.mdl
"$cli" new pak "my mod.pak" mod

expect "containers on disk" "my mod.pak" quiver-cli info my
expect "directories for -C" "mod" quiver-cli extract "my\\ mod.pak" -C ""
expect "files to add" "mod" quiver-cli add "my\\ mod.pak" mo
expect "entries under a quoted prefix" $'mod\\maps\\e1m1.bsp\nmod\\maps\\e1m2.bsp' \
  quiver-cli cat "'my mod.pak'" "'mod\\ma"
expect "entries under an escaped prefix, case ignored" 'mod\progs\grunt.mdl' \
  quiver-cli delete "my\\ mod.pak" 'MOD\\P'
expect "directories to move into" $'mod\\\nmod\\maps\\\nmod\\progs\\' quiver-cli move "my\\ mod.pak" ""
expect "entries to move" 'mod\progs\grunt.mdl' quiver-cli move "my\\ mod.pak" 'mod\\maps' 'mod\\p'
expect "nothing for a new name" "" quiver-cli rename "my\\ mod.pak" 'mod\\progs\\grunt.mdl' ""
expect "nothing for an index" "" quiver-cli cat --index ""

exit $failed
