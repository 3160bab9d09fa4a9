#!/usr/bin/env bash
# The manual pages render without a warning, and quiver-cli(1) describes every command,
# option and kind that the tool's own help names.
set -euo pipefail
mandir=$1
cli=$(realpath "$2")
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

for page in "$mandir"/*.1; do
  warnings=$(groff -t -man -Tascii -ww -b -z "$page" 2>&1)
  [[ -z $warnings ]] || fail "$(basename "$page"): $warnings"
  ! grep -n '@[A-Z_]*@' "$page" || fail "$(basename "$page") has an unreplaced placeholder"
done

# Plain text, long lines and no hyphenation, so that every name stays whole.
text=$(groff -t -man -Tascii -P-cbou -rLL=400n -rHY=0 "$mandir/quiver-cli.1" 2>/dev/null)
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z]\+\) .*/\1/p')
[[ -n $commands ]] || fail "no commands in quiver-cli --help"
for command in $commands; do
  grep -qE "^ +$command( |$)" <<<"$text" || fail "command $command is not described"
  # The options named in the usage lines and the table of options.
  usage=$("$cli" "$command" --help | sed -n '/^Usage:/,/^$/p; /^  -/p')
  for option in $(grep -oE -- '(^|[][ (,])--?[a-zA-Z][-a-zA-Z]*' <<<"$usage" | sed 's/^[][ (,]//' | sort -u); do
    grep -qF -- "$option" <<<"$text" || fail "option $option of $command is not described"
  done
done
for kind in $("$cli" new --help | sed -n 's/^  \([a-z][a-z0-9]*\)  .*/\1/p'); do
  grep -qw -- "$kind" <<<"$text" || fail "kind $kind of new is not described"
done

exit $failed
