#!/usr/bin/env bash
# The gadget designer placing a 24-megapixel photo on a 2,000-pixel-wide design
# and ten zoom changes, against libvips resizing the same pixels to the same
# sizes. The photo is made once into BUILD_DIR/bench-cache.
# Usage: bash bench/designer.sh BUILD_DIR   (last line: "ratio <x>")
set -euo pipefail
build=${1:?usage: designer.sh BUILD_DIR}
cache="$build/bench-cache"
mkdir -p "$cache"
exec "$build/bench/designer" "$cache"
