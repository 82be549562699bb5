#!/usr/bin/env bash
# Starts the test lab server (zenkavo-labsim) with the demo data, walks an
# order through the program's real windows under Xvfb (road_shots: log in,
# pick a folder of three photos, formats, pick-up point, review, archive,
# send) and checks that the lab stored the three photos with thumbnails and
# fields, the first photo as the copy turned in the photo editor; then starts
# the program again, whose archive window opens on the kept order. Leaves in
# OUT_DIR a screenshot of every window the road shows (the list below); each
# must fit the screen.
# Usage: order_road.sh ZENKAVO_BINARY OUT_DIR LABSIM_BINARY ROAD_SHOTS_BINARY
# (ZK_SMOKE_SCREEN=WIDTHxHEIGHT sets the screen; 1600x1200 by default)
set -euo pipefail
out=$2
labsim=$3
shots=$4
demo=$(cd "$(dirname "$0")/../../tools/labsim/demo" && pwd)
mkdir -p "$out"
shots_made=(main_window_order main_window_compact login_window preview_window go_back_question option_version option_format format_window
  editor_window editor_crop editor_redeye pickup_window summary_window archive_question sending_window
  send_end_dialog archive_window)
for shot in "${shots_made[@]}"; do rm -f "$out/$shot.png"; done
screen=${ZK_SMOKE_SCREEN:-1600x1200}

work=$(mktemp -d)
labsim_pid=
cleanup() {
  if [[ -n $labsim_pid ]]; then
    kill "$labsim_pid" 2>/dev/null || true
    wait "$labsim_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$labsim" --port 0 --data "$demo" --store "$work/received" >"$work/labsim.out" 2>&1 &
labsim_pid=$!
port=
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9][0-9]*\)$/\1/p' "$work/labsim.out" | head -n 1)
  if [[ -n $port ]]; then break; fi
  if ! kill -0 "$labsim_pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [[ -z $port ]]; then
  echo "the test lab did not start"
  cat "$work/labsim.out"
  exit 1
fi

mkdir -p "$work/home" "$work/config" "$work/runtime"
chmod 700 "$work/runtime"
if ! env HOME="$work/home" ZENKAVO_HOME="$work/home" ZENKAVO_LAB_SERVER="127.0.0.1:$port" QT_QPA_PLATFORM=xcb \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
    xvfb-run -a -s "-screen 0 ${screen}x24" "$shots" "$out" >"$work/shots.log" 2>&1; then
  echo "the order's road failed"
  cat "$work/shots.log"
  exit 1
fi

# What the lab stored: one order of three photos, each with a thumbnail and fields.
orders=("$work"/received/*/)
if [[ ${#orders[@]} -ne 1 || ! -d ${orders[0]} ]]; then
  echo "expected one order at the lab, found: ${orders[*]}"
  exit 1
fi
order=${orders[0]}
photos=$(find "$order" -maxdepth 1 -type f -name '*.jpg' | wc -l)
thumbs=$(find "$order/thumbs" -maxdepth 1 -type f | wc -l)
fields=$(find "$order/fields" -maxdepth 1 -type f | wc -l)
if [[ $photos -ne 3 || $thumbs -ne 3 || $fields -ne 3 ]]; then
  echo "the lab stored $photos photos, $thumbs thumbnails, $fields field files; expected 3 of each"
  cat "$work/shots.log"
  exit 1
fi
# The photo edited on the way went as its turned copy (1200 x 800 turned a quarter).
edited=$(find "$order" -maxdepth 1 -type f -name '*_a0.jpg' | head -n 1)
if [[ -z $edited || $(identify -format '%wx%h' "$edited") != 800x1200 ]]; then
  echo "the lab did not receive the edited copy of a.jpg turned a quarter: ${edited:-none}"
  ls "$order"
  exit 1
fi
# The archive kept the order too.
if [[ $(find "$work/home/Archiwum" -mindepth 2 -type f | wc -l) -ne 6 ]]; then
  echo "the archive does not hold the three photos and their descriptions"
  find "$work/home/Archiwum" || true
  exit 1
fi

for shot in "${shots_made[@]}"; do
  size=$(identify -format '%wx%h' "$out/$shot.png" 2>/dev/null || true)
  if [[ -z $size ]]; then
    echo "no readable screenshot $out/$shot.png"
    exit 1
  fi
  echo "$shot: $out/$shot.png ($size)"
done
