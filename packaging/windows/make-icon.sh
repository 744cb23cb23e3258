#!/bin/bash
# Renders brevix.ico, the exe's and the installer's icon, from the program's SVG icon
# (packaging/brevix.svg) at the sizes Windows shows: 16 to 48 for lists and menus, 256 for
# Explorer's large views (stored as PNG inside the .ico). The result is committed beside this
# script; run it again after the SVG changes. Needs rsvg-convert (librsvg2-bin) and icotool
# (icoutils).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sizes=(16 20 24 32 40 48 64 256)
for s in "${sizes[@]}"; do
  rsvg-convert -w "$s" -h "$s" -o "$tmp/$s.png" "$here/../brevix.svg"
done
small=()
for s in "${sizes[@]}"; do [ "$s" = 256 ] || small+=("$tmp/$s.png"); done
icotool -c -o "$here/brevix.ico" "${small[@]}" -r "$tmp/256.png"
