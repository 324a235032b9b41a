#!/usr/bin/env bash
# Renders the PNG sizes of the icon from zelmora.svg; run it after editing the
# SVG and commit the PNGs (the window program embeds them, the package installs
# them). Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
    rsvg-convert -w "$size" -h "$size" zelmora.svg -o "zelmora-$size.png"
done
