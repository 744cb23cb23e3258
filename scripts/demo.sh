#!/usr/bin/env bash
# Builds Brevix, makes a program folder with a sample store for today under the build tree, and
# opens the window on it. Without a display it runs the window in a virtual display (Xvfb),
# saves a screenshot and prints its path.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${BREVIX_BUILD:-$here/build}

echo "== packages"
bash scripts/setup.sh

echo "== build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target brevix brevix-sample

folder="$build/demo"
echo "== sample store for $(date +%Y/%m/%d) in $folder"
mkdir -p "$folder"
cp -f "$build/src/brevix" "$folder/brevix"
"$build/sample/brevix-sample" --folder "$folder" --bills 40

display_works() {
  [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1
}

if display_works; then
  echo "== opening the window on $DISPLAY"
  exec "$folder/brevix"
fi

echo "== no display here: running the window in a virtual display (Xvfb)"
n=99
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=":$n"
for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$folder/brevix" &
app=$!
for _ in $(seq 1 100); do xdotool search --name '^fmBrevix$' >/dev/null 2>&1 && break; sleep 0.1; done
sleep 2
shot="$build/demo-screenshot.png"
import -window root "$shot"
echo "== screenshot of the window: $shot"
kill "$app" 2>/dev/null || true
