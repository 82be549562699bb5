#!/usr/bin/env bash
# Shows the calendar and card composer under Xvfb with small generated
# templates (composer_shot: the photo's middle put into a template, moved,
# saved) and leaves OUT_DIR/composer_window.png.
# Usage: composer.sh ZENKAVO_BINARY OUT_DIR LABSIM_BINARY ROAD_SHOTS_BINARY COMPOSER_SHOT_BINARY
set -euo pipefail
source "$(dirname "$0")/driver_shot.bash"
driver_shot "$2" "$5" composer_window "the composer"
