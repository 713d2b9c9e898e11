#!/usr/bin/env bash
# Screenshots of the working-timeline tab on the moving demo floor, with stop notes, dark and light.
#
#   timeline-screenshots.sh BUILD_DIR DB_DIR OUT_DIR
#
# BUILD_DIR holds host/talvoro, tools/talvoro_userpass and tools/talvoro_timeline_gallery; DB_DIR is a database
# started with scripts/testdb.sh and loaded with db/demo.sql (sample stop notes are written into it once).
# Writes timeline-{dark,light}.png, timeline-{hover,drag,zoom}-{dark,light}.png, note-editor-{dark,light}.png and
# note-list-{dark,light}.png. Needs Xvfb, ImageMagick (import) and xdotool.
set -euo pipefail

# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
[ $# -eq 3 ] || usage
BUILD="$(cd "$1" && pwd)"
DB_DIR="$2"
OUT="$3"
# shellcheck source=scripts/screens-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/screens-common.sh"
cp "$BUILD/tools/talvoro_timeline_gallery" "$RUN/"
xdo() { DISPLAY="$display" xdotool "$@"; }
target() { grep "^$1 " "$OUT/run.log" | tail -1 | cut -d' ' -f2-; }

for theme in dark light; do
  id=""; [ "$theme" = light ] && id=acik
  settings DEMO "$TALVORO_TEST_DB_HOST"
  : >"$OUT/run.log"
  start ./talvoro_timeline_gallery "${id:-gece-mavisi}" PRES --notes
  for _ in $(seq 40); do grep -q "^drag " "$OUT/run.log" && break; sleep 0.5; done
  sleep 1; shot "timeline-$theme.png"
  read -r rx ry <<<"$(target red)"
  xdo mousemove "$rx" "$ry"; sleep 1.2; shot "timeline-hover-$theme.png"
  xdo click 1; sleep 1.5; shot "note-editor-$theme.png"; xdo key Escape; sleep 0.5
  read -r mx my <<<"$(target marker)"
  xdo mousemove "$mx" "$my" click 1; sleep 1.5; shot "note-list-$theme.png"; xdo key Escape; sleep 0.5
  read -r x1 x2 y <<<"$(target drag)"
  xdo mousemove "$x1" "$y" mousedown 1; sleep 0.2
  xdo mousemove $(((x1 + x2) / 2)) "$y"; sleep 0.2
  xdo mousemove "$x2" "$y"; sleep 0.4; shot "timeline-drag-$theme.png"
  xdo mouseup 1; sleep 0.8; xdo mousemove 5 5; sleep 0.3; shot "timeline-zoom-$theme.png"
  stop
done
echo "timeline screenshots: wrote $OUT"
