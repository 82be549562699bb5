#!/usr/bin/env bash
# Shows the gadget designer under Xvfb with a small generated catalogue
# (designer_shot: a product made and its quantity set) and leaves
# OUT_DIR/designer_window.png.
# Usage: designer.sh ZENKAVO_BINARY OUT_DIR LABSIM_BINARY ROAD_SHOTS_BINARY COMPOSER_SHOT_BINARY DISC_SHOTS_BINARY DESIGNER_SHOT_BINARY
set -euo pipefail
source "$(dirname "$0")/driver_shot.bash"
driver_shot "$2" "$7" designer_window "the designer"
