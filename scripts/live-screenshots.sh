#!/usr/bin/env bash
# Screenshots of the live page on the moving demo floor and of the four card looks, dark and light.
#
#   live-screenshots.sh BUILD_DIR DB_DIR OUT_DIR
#
# BUILD_DIR holds host/talvoro, tools/talvoro_userpass and tools/talvoro_live_gallery; DB_DIR is a database
# started with scripts/testdb.sh and loaded with db/demo.sql. Writes live-5x4-dark.png, live-5x4-light.png,
# live-5x4-later.png, card-menu.png, coeff-dialog.png, cards-dark.png and cards-light.png. Needs Xvfb,
# ImageMagick (import) and xdotool.
set -euo pipefail

# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
[ $# -eq 3 ] || usage
BUILD="$(cd "$1" && pwd)"
DB_DIR="$2"
OUT="$3"
# shellcheck source=scripts/screens-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/screens-common.sh"
cards() { DISPLAY="$display" import -window root -crop 1304x274+0+0 +repage "$OUT/$1"; }

settings DEMO "$TALVORO_TEST_DB_HOST"
start ./talvoro; sleep 7; shot live-5x4-dark.png; sleep 12; shot live-5x4-later.png; stop
settings DEMO "$TALVORO_TEST_DB_HOST" "THEME=acik"
start ./talvoro; sleep 7; shot live-5x4-light.png
# The card menu of the second card, then the coefficient dialog it opens.
DISPLAY="$display" xdotool mousemove 640 260 click 3; sleep 0.6; shot card-menu.png
DISPLAY="$display" xdotool mousemove 670 282 click 1; sleep 2; shot coeff-dialog.png; stop
start "$BUILD/tools/talvoro_live_gallery"; sleep 3; cards cards-dark.png; stop
start "$BUILD/tools/talvoro_live_gallery" acik; sleep 3; cards cards-light.png; stop
echo "live screenshots: wrote $OUT"
