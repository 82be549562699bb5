#!/usr/bin/env bash
# The photo editor's operations against libvips on a 24-megapixel photo in memory,
# and the peak memory of an editing session as a multiple of one decoded photo.
# Usage: bash bench/editor.sh BUILD_DIR   (last line: "ratio <x>")
set -euo pipefail
build=${1:?usage: editor.sh BUILD_DIR}
"$build/bench/editor" --memory
exec "$build/bench/editor" --time
