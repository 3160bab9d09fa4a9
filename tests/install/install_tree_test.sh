#!/usr/bin/env bash
# `cmake --install` puts exactly the programs, desktop files, manual pages, completion,
# thumbnailer and file-manager actions in place, the data files as the build made them from the table of kinds and
# their sources.
set -euo pipefail
src=$1
build=$2
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null

expected=$(
  {
    echo usr/bin/quiver
    echo usr/bin/quiver-cli
    echo usr/share/applications/quiver.desktop
    echo usr/share/bash-completion/completions/quiver-cli
    for size in 16 24 32 48 64 128 256; do
      echo "usr/share/icons/hicolor/${size}x$size/apps/quiver.png"
    done
    echo usr/share/icons/hicolor/scalable/apps/quiver.svg
    echo usr/share/man/man1/quiver-cli.1.gz
    echo usr/share/man/man1/quiver.1.gz
    echo usr/share/mime/packages/quiver.xml
    echo usr/share/thumbnailers/quiver.thumbnailer
    echo usr/share/kio/servicemenus/quiver.desktop
    for action in extract-here extract-to export-here open; do
      echo "usr/share/nemo/actions/quiver-$action.nemo_action"
    done
  } | sort
)
installed=$(cd "$root" && find . ! -type d | sed 's|^\./||' | sort)
if [[ $installed != "$expected" ]]; then
  fail "installed files differ from the expected list (< expected, > installed):"
  diff <(echo "$expected") <(echo "$installed") || true
fi

same() {
  cmp -s "$src/$1" "$root/$2" || fail "$2 is not $1"
}
generated() {
  cmp -s "$build/data/generated/$1" "$root/$2" || fail "$2 is not the generated $1"
}
generated quiver.desktop usr/share/applications/quiver.desktop
generated quiver-mime.xml usr/share/mime/packages/quiver.xml
generated completion/quiver-cli usr/share/bash-completion/completions/quiver-cli
generated quiver.thumbnailer usr/share/thumbnailers/quiver.thumbnailer
generated file-manager/quiver-servicemenu.desktop usr/share/kio/servicemenus/quiver.desktop
# The window embeds the copies in the source tree: they must say what the table says.
for file in quiver.desktop quiver-mime.xml; do
  cmp -s "$src/data/$file" "$build/data/generated/$file" ||
    fail "data/$file differs from what the table of kinds makes; copy it from $build/data/generated"
done
same data/icons/quiver.svg usr/share/icons/hicolor/scalable/apps/quiver.svg
same data/icons/quiver-48.png usr/share/icons/hicolor/48x48/apps/quiver.png

for program in quiver quiver-cli; do
  [[ -x $root/usr/bin/$program ]] || fail "usr/bin/$program is not executable"
done
version=$("$root/usr/bin/quiver-cli" --version | sed 's/^quiver-cli //')
for page in quiver quiver-cli; do
  zcat "$root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH .*\"Quiver $version\"" ||
    fail "$page.1 does not name version $version"
done

exit $failed
