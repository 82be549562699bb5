#!/usr/bin/env bash
# The archive window showing an archived order of 300 camera-like photos
# against vipsthumbnail -s 130 on the same files. The order is made once into
# BUILD_DIR/bench-cache/archive.
# Usage: bash bench/archive.sh BUILD_DIR   (last line: "ratio <x>")
set -euo pipefail
build=${1:?usage: archive.sh BUILD_DIR}
cache="$build/bench-cache"
mkdir -p "$cache"
exec "$build/bench/archive" "$cache"
