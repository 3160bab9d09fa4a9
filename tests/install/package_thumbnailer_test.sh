#!/usr/bin/env bash
# The package's thumbnailer and file-manager actions: the .deb unpacked into a scratch
# root holds them where the file managers read them, and the thumbnailer's command, as
# its file gives it, makes freedoom2.wad's TITLEPIC at the size asked for, pixel for
# pixel what an independent decoding of the lump gives.
#   bash tests/install/package_thumbnailer_test.sh build/quiver_VERSION_ARCH.deb [WAD]
set -euo pipefail
deb=$(realpath "$1")
wad=${2:-$(dpkg -L freedoom 2>/dev/null | grep '/freedoom2\.wad$' | head -n 1 || true)}
failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
for file in usr/share/thumbnailers/quiver.thumbnailer usr/share/kio/servicemenus/quiver.desktop \
  usr/share/nemo/actions/quiver-extract-here.nemo_action usr/share/nemo/actions/quiver-extract-to.nemo_action \
  usr/share/nemo/actions/quiver-export-here.nemo_action usr/share/nemo/actions/quiver-open.nemo_action; do
  [[ -f $root/$file ]] || fail "the package lacks /$file"
done

if [[ -z $wad || ! -f $wad ]]; then
  echo "SKIP: freedoom2.wad is not installed (apt-get install freedoom)"
  exit $failed
fi

# The Exec line as a file manager fills it: %s the size, %i the file, %o the PNG.
size=160
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/thumbnailers/quiver.thumbnailer")
exec_line=${exec_line//%s/$size}
exec_line=${exec_line//%i/$(printf '%q' "$wad")}
exec_line=${exec_line//%o/$(printf '%q' "$root/thumb.png")}
mkdir -p "$root/state" "$root/config"
(PATH="$root/usr/bin:$PATH" XDG_STATE_HOME="$root/state" XDG_CONFIG_HOME="$root/config" eval "$exec_line") ||
  fail "the thumbnailer's command failed: $exec_line"

python3 - "$wad" "$root/thumb.png" "$size" <<'PY' || fail "the thumbnail is not TITLEPIC at $size pixels"
import struct, sys, zlib

wad_path, png_path, side = sys.argv[1], sys.argv[2], int(sys.argv[3])
wad = open(wad_path, 'rb').read()
count, directory = struct.unpack_from('<ii', wad, 4)
lumps = {}
for i in range(count):
    offset, size, name = struct.unpack_from('<ii8s', wad, directory + 16 * i)
    lumps.setdefault(name.rstrip(b'\0').decode('latin-1'), wad[offset:offset + size])
palette = lumps['PLAYPAL'][:768]

# TITLEPIC as a picture of columns of posts, see-through where no post lies.
patch = lumps['TITLEPIC']
width, height = struct.unpack_from('<hh', patch, 0)
pixels = [[(0, 0, 0, 0)] * width for _ in range(height)]
for x in range(width):
    at = struct.unpack_from('<I', patch, 8 + 4 * x)[0]
    top = -1
    while patch[at] != 0xFF:
        row, length = patch[at], patch[at + 1]
        # Tall patches stack offsets past 254 onto the post before.
        top = top + row if row <= top else row
        for k in range(length):
            index = patch[at + 3 + k]
            if 0 <= top + k < height:
                pixels[top + k][x] = tuple(palette[3 * index:3 * index + 3]) + (255,)
        at += length + 4

# The PNG the thumbnailer wrote: 8-bit RGB or RGBA, its rows unfiltered here.
png = open(png_path, 'rb').read()
assert png[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
at, data = 8, b''
while at < len(png):
    length, kind = struct.unpack_from('>I4s', png, at)
    body = png[at + 8:at + 8 + length]
    if kind == b'IHDR':
        w, h, depth, colour = struct.unpack_from('>IIBB', body)
    elif kind == b'IDAT':
        data += body
    at += 12 + length
assert depth == 8 and colour in (2, 6), 'depth %d, colour type %d' % (depth, colour)
channels = 4 if colour == 6 else 3
raw = zlib.decompress(data)
stride = w * channels
rows, previous, at = [], bytearray(stride), 0
for y in range(h):
    kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
    at += 1 + stride
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b = previous[i]
        c = previous[i - channels] if i >= channels else 0
        if kind == 1:
            line[i] = (line[i] + a) & 0xFF
        elif kind == 2:
            line[i] = (line[i] + b) & 0xFF
        elif kind == 3:
            line[i] = (line[i] + (a + b) // 2) & 0xFF
        elif kind == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
    rows.append(line)
    previous = line

longest = max(width, height)
expected_w, expected_h = width * side // longest, height * side // longest
assert (w, h) == (expected_w, expected_h), '%dx%d, not %dx%d' % (w, h, expected_w, expected_h)
# Each pixel of the thumbnail is the mean of the block of TITLEPIC it covers.
worst = 0
for y in range(h):
    for x in range(w):
        block = [pixels[sy][sx] for sy in range(y * height // h, (y + 1) * height // h)
                 for sx in range(x * width // w, (x + 1) * width // w)]
        alpha = sum(p[3] for p in block)
        want = [sum(p[c] * p[3] for p in block) / alpha if alpha else 0 for c in range(3)]
        got = rows[y][x * channels:x * channels + 3]
        worst = max(worst, max(abs(got[c] - want[c]) for c in range(3)))
assert worst <= 1, 'a pixel differs by %d' % worst
print('thumbnail: TITLEPIC at %dx%d' % (w, h))
PY

exit $failed
