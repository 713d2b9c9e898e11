#!/usr/bin/env bash
# Runs the program under Xvfb on a running demo/test database and saves screenshots.
#
#   screenshots.sh BUILD_DIR DB_DIR OUT_DIR
#
# BUILD_DIR holds host/talvoro and tools/talvoro_userpass; DB_DIR is a database started with scripts/testdb.sh
# and loaded with db/demo.sql. Writes splash-working-{1,2,3}.png, splash-failed.png, shell-dark.png, shell-light.png,
# shell-restricted.png, theme-menu.png, theme-switching.png, theme-switched.png and
# shell-second-page.png into OUT_DIR. Needs Xvfb, ImageMagick (import) and xdotool.
set -euo pipefail

# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
[ $# -eq 3 ] || usage
BUILD="$(cd "$1" && pwd)"
DB_DIR="$2"
OUT="$3"
# shellcheck source=scripts/screens-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/screens-common.sh"

settings DEMO "$TALVORO_TEST_DB_HOST"
# The splash shows for at least a second: a few shots catch it at work.
start; sleep 0.7; shot splash-working-1.png; sleep 0.3; shot splash-working-2.png; sleep 0.3
shot splash-working-3.png; sleep 4; shot shell-dark.png
# The theme menu over the user card's palette button, then the switch to "Açık" by keyboard.
DISPLAY="$display" xdotool mousemove 205 845 click 1; sleep 0.6; shot theme-menu.png
for _ in 1 2 3 4 5 6 7; do DISPLAY="$display" xdotool key Down; done
DISPLAY="$display" xdotool key Return; sleep 0.08; shot theme-switching.png; sleep 0.8; shot theme-switched.png
DISPLAY="$display" xdotool key ctrl+2; sleep 0.3; shot shell-second-page.png; stop

settings DEMO "$TALVORO_TEST_DB_HOST" 'THEME=acik'
start; sleep 5; shot shell-light.png; stop

settings KISITLI "$TALVORO_TEST_DB_HOST" 'THEME=kum'
start; sleep 5; shot shell-restricted.png; stop

# The privileged account with an unreachable server and two alternatives.
settings SERVIS 127.0.0.1 $'THEME=grafit\n[servers]\nMerkez=127.0.0.1\nYedek=127.0.0.2'
sed -i "s/^dbport=.*/dbport=1/" "$RUN/SETTINGS.INI"
start; sleep 4; shot splash-failed.png; stop
echo "screenshots: wrote $OUT"
