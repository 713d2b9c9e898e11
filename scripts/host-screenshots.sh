#!/usr/bin/env bash
# Screenshots of the splash and the main shell at scale 1 and 1.5 (QT_SCALE_FACTOR), dark and light, under Xvfb
# on a running demo/test database.
#
#   host-screenshots.sh BUILD_DIR DB_DIR OUT_DIR
#
# BUILD_DIR holds host/talvoro and tools/talvoro_userpass; DB_DIR is a database started with scripts/testdb.sh and
# loaded with db/demo.sql. Writes scale-{1,1.5}-{dark,light}-{splash,shell}.png into OUT_DIR. The screen at 1.5 is
# 2400 x 1350 pixels, so that its logical size (1600 x 900) holds the main window's minimum. Needs Xvfb and
# ImageMagick (import). The waits suit a Release build; a sanitizer build needs longer ones: SPLASH_WAIT=4 SHELL_WAIT=10.
set -euo pipefail

# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
[ $# -eq 3 ] || usage
BUILD="$(cd "$1" && pwd)"
DB_DIR="$2"
OUT="$3"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

for scale in 1 1.5; do
  (
    if [ "$scale" = 1 ]; then SCREEN=1600x900x24; else SCREEN=2400x1350x24; fi
    export QT_SCALE_FACTOR="$scale"
    # shellcheck source=scripts/screens-common.sh
    source "$HERE/screens-common.sh"
    for theme in dark light; do
      extra=""
      [ "$theme" = dark ] || extra="THEME=acik"
      settings DEMO "$TALVORO_TEST_DB_HOST" "$extra"
      start; sleep "${SPLASH_WAIT:-0.8}"; shot "scale-$scale-$theme-splash.png"; sleep "${SHELL_WAIT:-5}"; shot "scale-$scale-$theme-shell.png"; stop
    done
  )
done
echo "host-screenshots: wrote $OUT"
