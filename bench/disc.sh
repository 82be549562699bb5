#!/usr/bin/env bash
# The disc window burning a 200-photo order onto an image file against
# `xorriso -as mkisofs -J` (and `vips jpegsave` for the PNG photos) on the
# same photos. The photos are made once into BUILD_DIR/bench-cache/disc.
# Usage: bash bench/disc.sh BUILD_DIR   (last line: "ratio <x>")
set -euo pipefail
build=$(cd "${1:?usage: disc.sh BUILD_DIR}" && pwd)
exec "$build/bench/disc" --cache "$build/bench-cache/disc"
