#!/usr/bin/env bash
# Shows the calendar and card composer under Xvfb with small generated
# templates (composer_shot: the photo's middle put into a template, moved,
# saved) and leaves OUT_DIR/composer_window.png.
# Usage: composer.sh ZENKAVO_BINARY OUT_DIR LABSIM_BINARY ROAD_SHOTS_BINARY COMPOSER_SHOT_BINARY
set -euo pipefail
out=$2
shot=$5
mkdir -p "$out"
rm -f "$out/composer_window.png"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
if ! env ZENKAVO_HOME="$work/home" QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$shot" "$out" >"$work/shot.log" 2>&1; then
  echo "the composer's run failed"
  cat "$work/shot.log"
  exit 1
fi
size=$(identify -format '%wx%h' "$out/composer_window.png" 2>/dev/null || true)
if [[ -z $size ]]; then
  echo "no readable screenshot $out/composer_window.png"
  cat "$work/shot.log"
  exit 1
fi
echo "composer_window: $out/composer_window.png ($size)"
