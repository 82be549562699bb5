#!/usr/bin/env bash
# Shows the program's small windows that the order's road does not pass (the
# questions and notices, the option dialogs, the lab's message window, a
# message box) under Xvfb at 1024x768 (dialog_shots) and leaves a screenshot
# of each in OUT_DIR.
# Usage: dialogs.sh ZENKAVO_BINARY OUT_DIR LABSIM ROAD_SHOTS COMPOSER_SHOT DISC_SHOTS DESIGNER_SHOT DIALOG_SHOTS
set -euo pipefail
out=$2
shots=$8
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
if ! env ZENKAVO_HOME="$work/home" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" \
    XDG_RUNTIME_DIR="$work/runtime" xvfb-run -a -s "-screen 0 1024x768x24" "$shots" "$out" >"$work/shots.log" 2>&1; then
  echo "the dialogs failed"
  cat "$work/shots.log"
  exit 1
fi
cat "$work/shots.log"
