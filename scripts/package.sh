#!/usr/bin/env bash
# Builds the Debian package build/quiver_VERSION_ARCH.deb and checks it, then the zip of
# quiver-cli for Windows (scripts/package-windows.sh). The package, checked: unpacked into a
# scratch root it holds the programs, desktop files, manual pages and completion; the
# thumbnailer makes a WAD's title picture; the programs start against the system's
# libraries; its dependencies resolve; and a desktop finds Quiver as the program for every
# container type.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
rm -f build/quiver_*.deb
(cd build && cpack -G DEB >/dev/null)
debs=(build/quiver_*.deb)
deb=${debs[0]}

failed=0
fail() {
  echo "FAIL: $*"
  failed=1
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
mkdir -p "$root/home"

for file in usr/bin/quiver usr/bin/quiver-cli usr/share/applications/quiver.desktop \
  usr/share/mime/packages/quiver.xml usr/share/icons/hicolor/scalable/apps/quiver.svg \
  usr/share/icons/hicolor/48x48/apps/quiver.png usr/share/man/man1/quiver.1.gz \
  usr/share/man/man1/quiver-cli.1.gz usr/share/bash-completion/completions/quiver-cli; do
  [[ -f $root/$file ]] || fail "the package lacks /$file"
done

depends=$(dpkg-deb --field "$deb" Depends)
for library in libqt6widgets6 libqt6gui6 libqt6core6; do
  [[ $depends == *"$library "* || $depends == *"$library," || $depends == *"$library" ]] ||
    fail "Depends lacks $library: $depends"
done
apt-get --simulate install "./$deb" >"$root/apt.log" 2>&1 || {
  fail "apt-get cannot install the package:"
  cat "$root/apt.log"
}

version=$("$root/usr/bin/quiver-cli" --version) || fail "quiver-cli does not run"
[[ $version == "quiver-cli $(dpkg-deb --field "$deb" Version)" ]] ||
  fail "quiver-cli says '$version', the package is $(dpkg-deb --field "$deb" Version)"
"$root/usr/bin/quiver-cli" new pak "$root/home/sample.pak" data/completion
# The window keeps running until it is stopped; 124 is timeout's code for that.
status=0
HOME=$root/home XDG_RUNTIME_DIR=$root/home QT_QPA_PLATFORM=offscreen \
  timeout 3 "$root/usr/bin/quiver" "$root/home/sample.pak" >"$root/quiver.log" 2>&1 || status=$?
if ((status != 124)); then
  fail "quiver stopped by itself with status $status:"
  cat "$root/quiver.log"
fi

# The thumbnailer and the file managers' actions where they read them; the thumbnailer's
# command, run as its file gives it, makes freedoom2.wad's TITLEPIC at the size asked for.
bash tests/install/package_thumbnailer_test.sh "$deb" || fail "the package's thumbnailer failed its checks"

# What the package's triggers do on a real system, done in the scratch root.
share=$root/usr/share
desktop-file-validate "$share/applications/quiver.desktop" || fail "the desktop entry is invalid"
XDG_DATA_DIRS=$share update-mime-database "$share/mime" || fail "update-mime-database refused the MIME package"
update-desktop-database "$share/applications" || fail "update-desktop-database failed"
for type in $(grep -o '<mime-type type="[^"]*"' "$share/mime/packages/quiver.xml" | sed 's/.*type="//; s/"$//'); do
  handler=$(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u DISPLAY \
    XDG_DATA_HOME="$root/home/data" XDG_DATA_DIRS="$share" \
    XDG_CONFIG_HOME="$root/home/config" XDG_CONFIG_DIRS="$root/etc/xdg" \
    xdg-mime query default "$type")
  [[ $handler == quiver.desktop ]] || fail "xdg-mime gives '$handler' for $type"
done

if ((failed)); then
  echo "The package $deb failed its checks."
  exit 1
fi
echo "Built and checked $deb"

bash scripts/package-windows.sh
