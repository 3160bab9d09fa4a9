#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate and offers Quiver for exactly the
# types that the MIME package defines.
set -euo pipefail
generated=$1
entry=$generated/quiver.desktop
package=$generated/quiver-mime.xml
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

if ! report=$(desktop-file-validate "$entry" 2>&1) || [[ -n $report ]]; then
  fail "desktop-file-validate: $report"
fi

entry_types=$(sed -n 's/^MimeType=//p' "$entry" | tr ';' '\n' | sed '/^$/d' | sort)
package_types=$(grep -o '<mime-type type="[^"]*"' "$package" | sed 's/.*type="//; s/"$//' | sort)
[[ -n $package_types ]] || fail "no types found in $package"
if [[ $entry_types != "$package_types" ]]; then
  fail "the entry's MimeType differs from the package's types:"
  diff <(echo "$entry_types") <(echo "$package_types") || true
fi

exit $failed
