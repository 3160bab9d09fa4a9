#!/usr/bin/env bash
# The thumbnailer and the file managers' actions, run as the file managers run them:
# each Exec line taken from its file, its field codes filled in, run on a container
# beside a folder that already holds files of its entries' names.
set -euo pipefail
# The files as the build makes them from their templates and the table of kinds.
generated=$1
cli=$(realpath "$2")
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/state" "$work/config"
ln -s "$cli" "$work/bin/quiver-cli"
# The window stands in for itself by what it was given: the actions that start it are
# checked for the arguments they pass, with the container's path whole.
cat >"$work/bin/quiver" <<'SH'
#!/usr/bin/env bash
printf '%s\n' "$@" >>"$QUIVER_ARGUMENTS"
SH
chmod +x "$work/bin/quiver"
export QUIVER_ARGUMENTS="$work/quiver-arguments"
export PATH="$work/bin:$PATH" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"

# A WAD with a palette and a 2 x 2 TITLEPIC, in a folder with a space in its name.
folder="$work/my mods"
mkdir -p "$folder/pack"
echo "already here" >"$folder/pack/TITLEPIC"
python3 - "$folder/pack.wad" <<'PY'
import struct, sys
palette = bytes(v for i in range(256) for v in (i, 0, 255 - i))
patch = struct.pack('<hhhh', 2, 2, 0, 0) + struct.pack('<II', 16, 22)
patch += bytes([0, 2, 7, 7, 8, 8, 0xFF]) + bytes([0, 2, 9, 9, 10, 10, 0xFF])
lumps = [(b'PLAYPAL', palette), (b'TITLEPIC', patch)]
data, directory, at = b'', b'', 12
for name, body in lumps:
    directory += struct.pack('<ii8s', at, len(body), name)
    data += body
    at += len(body)
open(sys.argv[1], 'wb').write(b'PWAD' + struct.pack('<ii', len(lumps), at) + data + directory)
PY
container="$folder/pack.wad"

# The Exec line of a file's group (or of the first one), with its field codes filled as
# desktop entries define them; run through eval after each path is quoted.
run_exec() {
  local file=$1 group=$2
  local line
  line=$(awk -v group="[$group]" '$0 == group { inside = 1; next } /^\[/ { inside = 0 } inside && /^Exec=/ { sub(/^Exec=/, ""); print; exit }' "$file")
  [[ -n $line ]] || { fail "$file has no Exec line in $group"; return; }
  local quoted
  printf -v quoted '%q' "$container"
  line=${line//%f/$quoted}
  line=${line//%F/$quoted}
  line=${line//%i/$quoted}
  line=${line//%o/$(printf '%q' "$work/thumb.png")}
  line=${line//%s/64}
  (cd "$work" && eval "$line") || fail "$file [$group]: $line failed"
}

run_exec "$generated/quiver.thumbnailer" "Thumbnailer Entry"
[[ $(head -c 8 "$work/thumb.png" | od -An -c | tr -d ' ') == '211PNG\r\n032\n' ]] ||
  fail "the thumbnailer wrote no PNG"

service=$generated/file-manager/quiver-servicemenu.desktop
run_exec "$service" "Desktop Action extractHere"
[[ $(cat "$folder/pack/TITLEPIC") == "already here" ]] || fail "Extract Here wrote into an existing folder"
[[ -f $folder/pack~1/TITLEPIC && -f $folder/pack~1/PLAYPAL ]] || fail "Extract Here made no pack~1"
run_exec "$generated/file-manager/quiver-extract-here.nemo_action" "Nemo Action"
[[ -f $folder/pack~2/TITLEPIC ]] || fail "Nemo's Extract Here made no pack~2"
run_exec "$service" "Desktop Action exportHere"
[[ -f $folder/pack~3/TITLEPIC.png ]] || fail "Export Pictures and Sounds Here made no pack~3/TITLEPIC.png"
run_exec "$generated/file-manager/quiver-export-here.nemo_action" "Nemo Action"
[[ -f $folder/pack~4/TITLEPIC.png ]] || fail "Nemo's Export Here made no pack~4/TITLEPIC.png"

# Extract To... and Open with Quiver start the window on the container.
expect_window() {
  local file=$1 group=$2
  shift 2
  rm -f "$QUIVER_ARGUMENTS"
  run_exec "$file" "$group"
  local wanted
  wanted=$(printf '%s\n' "$@")
  [[ -f $QUIVER_ARGUMENTS && $(cat "$QUIVER_ARGUMENTS") == "$wanted" ]] ||
    fail "$file [$group] started quiver with '$(cat "$QUIVER_ARGUMENTS" 2>/dev/null)', not '$wanted'"
}
expect_window "$service" "Desktop Action extractTo" --extract-to "$container"
expect_window "$generated/file-manager/quiver-extract-to.nemo_action" "Nemo Action" --extract-to "$container"
expect_window "$service" "Desktop Action openWithQuiver" "$container"
expect_window "$generated/file-manager/quiver-open.nemo_action" "Nemo Action" "$container"

# Every action file offers itself for exactly the types of the MIME package.
package_types=$(grep -o '<mime-type type="[^"]*"' "$generated/quiver-mime.xml" | sed 's/.*type="//; s/"$//' | sort)
for file in "$generated/quiver.thumbnailer" "$service" "$generated"/file-manager/*.nemo_action; do
  types=$(sed -n 's/^\(MimeType\|Mimetypes\)=//p' "$file" | tr ';' '\n' | sed '/^$/d' | sort)
  [[ $types == "$package_types" ]] || fail "$file does not offer itself for the MIME package's types"
done

exit $failed
