# Runs a window's own smoke driver under Xvfb in a private client folder and
# checks the screenshot it leaves. Sourced by the scripts of the windows that
# no window of this edition opens.
# Usage: driver_shot OUT_DIR DRIVER_BINARY SHOT_NAME WHAT
driver_shot() {
  local out=$1 shot=$2 name=$3 what=$4
  mkdir -p "$out"
  rm -f "$out/$name.png"
  local work
  work=$(mktemp -d)
  trap "rm -rf '$work'" EXIT
  mkdir -p "$work/home" "$work/config" "$work/runtime"
  chmod 700 "$work/runtime"
  if ! env ZENKAVO_HOME="$work/home" QT_QPA_PLATFORM=xcb \
      XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
      xvfb-run -a -s "-screen 0 1024x768x24" "$shot" "$out" >"$work/shot.log" 2>&1; then
    echo "$what's run failed"
    cat "$work/shot.log"
    exit 1
  fi
  local size
  size=$(identify -format '%wx%h' "$out/$name.png" 2>/dev/null || true)
  if [[ -z $size ]]; then
    echo "no readable screenshot $out/$name.png"
    cat "$work/shot.log"
    exit 1
  fi
  echo "$name: $out/$name.png ($size)"
}
