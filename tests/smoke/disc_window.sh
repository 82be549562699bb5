#!/usr/bin/env bash
# Burns a three-photo order through the program's real windows under Xvfb onto
# an image file (disc_shots: format window, pick-up window "nagraj", disc
# window, done dialog), checks the image with xorriso and leaves
# OUT_DIR/disc_window.png.
# Usage: disc_window.sh ZENKAVO_BINARY OUT_DIR LABSIM_BINARY ROAD_SHOTS_BINARY COMPOSER_SHOT_BINARY DISC_SHOTS_BINARY
set -euo pipefail
out=$2
shots=$6
demo=$(cd "$(dirname "$0")/../../tools/labsim/demo" && pwd)
mkdir -p "$out"
rm -f "$out/disc_window.png"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
if ! env ZENKAVO_HOME="$work/home" ZENKAVO_DISC_IMAGE="$work/plyta.iso" QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    xvfb-run -a -s "-screen 0 1024x768x24" "$shots" "$out" "$demo" >"$work/shots.log" 2>&1; then
  echo "the disc route failed"
  cat "$work/shots.log"
  exit 1
fi

# The image holds the three photos and their descriptions under their Joliet names.
names=$(xorriso -indev "$work/plyta.iso" -find / -type f 2>/dev/null | tr -d "'" | sort | tr '\n' ' ')
expected="/00000_a.ftn /00000_a.jpg /00001_b.ftn /00001_b.jpg /00002_c..ftn /00002_c..jpg "
if [[ $names != "$expected" ]]; then
  echo "the image holds: $names"
  echo "expected:        $expected"
  exit 1
fi

size=$(identify -format '%wx%h' "$out/disc_window.png" 2>/dev/null || true)
if [[ -z $size ]]; then
  echo "no readable screenshot $out/disc_window.png"
  exit 1
fi
echo "disc_window: $out/disc_window.png ($size)"
