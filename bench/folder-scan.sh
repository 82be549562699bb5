#!/usr/bin/env bash
# The folder scan against vipsthumbnail on 100 photos of 24 megapixels, and the
# scan's peak memory per photo on a folder of 2,000 small JPEGs. The photos are
# made once into BUILD_DIR/bench-cache.
# Usage: bash bench/folder-scan.sh BUILD_DIR   (last line: "ratio <x>")
set -euo pipefail
build=${1:?usage: folder-scan.sh BUILD_DIR}
cache="$build/bench-cache"
mkdir -p "$cache"
"$build/bench/folder-scan" --memory "$cache"
exec "$build/bench/folder-scan" --time "$cache"
