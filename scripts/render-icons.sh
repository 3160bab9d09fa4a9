#!/usr/bin/env bash
# Renders the program icon's PNG sizes from data/icons/quiver.svg. The PNGs are kept in
# the repository so that building needs no SVG renderer; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" data/icons/quiver.svg \
    --output "data/icons/quiver-$size.png"
done
