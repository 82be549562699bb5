#!/usr/bin/env bash
# The upload of a 50-photo order to zenkavo-labsim on loopback against
# vipsthumbnail and curl doing the same work. The photos are made once into
# BUILD_DIR/bench-cache/upload.
# Usage: bash bench/upload.sh BUILD_DIR   (last line: "ratio <x>")
set -euo pipefail
build=$(cd "${1:?usage: upload.sh BUILD_DIR}" && pwd)
cmake --build "$build" --target zenkavo-labsim >/dev/null
cache="$build/bench-cache/upload"
mkdir -p "$cache"

work=$(mktemp -d)
labsim=""
cleanup() {
  if [ -n "$labsim" ]; then kill "$labsim" 2>/dev/null || true; wait "$labsim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/data" "$work/store"
echo "demo:demo" > "$work/data/users.txt"
"$build/tools/labsim/zenkavo-labsim" --port 0 --data "$work/data" --store "$work/store" > "$work/labsim.out" &
labsim=$!
port=""
for _ in $(seq 1 200); do
  port=$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$work/labsim.out")
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || { echo "zenkavo-labsim did not start" >&2; exit 1; }

"$build/bench/upload" --port "$port" --cache "$cache"
