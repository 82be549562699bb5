#!/usr/bin/env bash
# AutoLevels on a 24-megapixel RGB picture against one memcpy of the same buffer.
# Usage: bash bench/autolevels.sh BUILD_DIR   (last line: "ratio <x>")
set -euo pipefail
build=${1:?usage: autolevels.sh BUILD_DIR}
exec "$build/bench/autolevels"
