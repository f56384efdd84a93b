#!/usr/bin/env bash
# Makes the program's icon files from resources/icons/tarvek.svg:
#   resources/icons/tarvek-SIZE.png  SIZE 16, 24, 32, 48, 64, 128 and 256 (the
#                                    hicolor theme's icons on Linux, and the
#                                    window's icon that the editor carries);
#   resources/icons/tarvek.ico       16 to 64 as bitmaps, 256 as PNG (the
#                                    icon of tarvek.exe and tarvek-cfg.exe).
# The results are committed, so the build needs neither tool. Run it after
# changing the SVG, and commit what it writes.
# Needs rsvg-convert (librsvg2-bin) and icotool (icoutils).
set -euo pipefail
cd "$(dirname "$0")/.."
icons=resources/icons

for tool in rsvg-convert icotool; do
  command -v "$tool" >/dev/null || {
    echo "make-icons: $tool is missing: apt-get install librsvg2-bin icoutils" >&2
    exit 2
  }
done

for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --format png \
    --output "$icons/tarvek-$size.png" "$icons/tarvek.svg"
done
icotool --create --output "$icons/tarvek.ico" \
  "$icons"/tarvek-{16,24,32,48,64}.png --raw="$icons/tarvek-256.png"
echo "make-icons: wrote $icons/tarvek-{16,24,32,48,64,128,256}.png and $icons/tarvek.ico"
