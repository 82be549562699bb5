#!/usr/bin/env bash
# The folder scan against vipsthumbnail on 100 photos of 24 megapixels without an
# embedded thumbnail, then on 100 phone photos of 12 megapixels with one, and the
# scan's peak memory on a folder of 20,000 small JPEGs. The photos are made once
# into BUILD_DIR/bench-cache. Each timed case ends with its "ratio <x>" line; the
# last is the case with embedded thumbnails.
# Usage: bash bench/folder-scan.sh BUILD_DIR   (last line: "ratio <x>")
set -euo pipefail
build=${1:?usage: folder-scan.sh BUILD_DIR}
cache="$build/bench-cache"
mkdir -p "$cache"
"$build/bench/folder-scan" --memory "$cache"
echo "-- photos without an embedded thumbnail (goal: ratio <= 0.30)"
"$build/bench/folder-scan" --time "$cache"
echo "-- photos with an EXIF thumbnail (goal: ratio <= 0.05)"
exec "$build/bench/folder-scan" --time-exif "$cache"
