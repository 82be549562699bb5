#!/usr/bin/env bash
# Shows the gadget designer under Xvfb with a small generated catalogue
# (designer_shot: a product made and its quantity set) and leaves
# OUT_DIR/designer_window.png.
# Usage: designer.sh ZENKAVO_BINARY OUT_DIR LABSIM_BINARY ROAD_SHOTS_BINARY COMPOSER_SHOT_BINARY DISC_SHOTS_BINARY DESIGNER_SHOT_BINARY
set -euo pipefail
out=$2
shot=$7
mkdir -p "$out"
rm -f "$out/designer_window.png"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
if ! env ZENKAVO_HOME="$work/home" QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    xvfb-run -a -s "-screen 0 1280x1024x24" "$shot" "$out" >"$work/shot.log" 2>&1; then
  echo "the designer's run failed"
  cat "$work/shot.log"
  exit 1
fi
size=$(identify -format '%wx%h' "$out/designer_window.png" 2>/dev/null || true)
if [[ -z $size ]]; then
  echo "no readable screenshot $out/designer_window.png"
  cat "$work/shot.log"
  exit 1
fi
echo "designer_window: $out/designer_window.png ($size)"
