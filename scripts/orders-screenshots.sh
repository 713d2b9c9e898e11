#!/usr/bin/env bash
# Screenshots of the work-order, scrap and maintenance pages with their dialogs on the demo floor, dark and light.
#
#   orders-screenshots.sh BUILD_DIR DB_DIR OUT_DIR
#
# BUILD_DIR holds host/talvoro, tools/talvoro_userpass and tools/talvoro_orders_gallery; DB_DIR is a database
# started with scripts/testdb.sh and loaded with db/demo.sql. Writes orders-, order-dialog-, customers-,
# order-dialog-machines-, import{,-progress,-stopping}-, maintenance-{idle,confirm,running,stopping,done}-, scrap- and
# scrap-dialog-{new,edit}-{THEME}.png. Needs Xvfb (the gallery runs on a display of its own).
set -euo pipefail

# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
[ $# -eq 3 ] || usage
BUILD="$(cd "$1" && pwd)"
DB_DIR="$2"
OUT="$(mkdir -p "$3" && cd "$3" && pwd)"
# shellcheck source=scripts/screens-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/screens-common.sh"
cp "$BUILD/tools/talvoro_orders_gallery" "$RUN/"

# A set whose gallery fails is named, the other set is still drawn, and the run fails.
failed=0
for theme in gece-mavisi acik; do
  settings DEMO "$TALVORO_TEST_DB_HOST"
  start ./talvoro_orders_gallery "$theme" "$OUT"
  status=0
  wait "$app" || status=$?
  app=""
  if [ "$status" != 0 ]; then
    echo "orders screenshots: the gallery failed in $theme (exit $status); see $OUT/run.log" >&2
    failed=1
  fi
done
exit "$failed"
