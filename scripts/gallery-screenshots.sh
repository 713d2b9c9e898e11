#!/usr/bin/env bash
# The whole gallery in one run: every page (the real program, scripts/pages-screenshots.sh) and every gallery of the pages,
# tabs and dialogs, in a dark and a light set, from a fresh start and after a live change of set, at 1600x900 and
# 1920x1080.
#
#   gallery-screenshots.sh BUILD_DIR DB_DIR OUT_DIR
#
# BUILD_DIR is a build with the tools and the test-built galleries (build/test); DB_DIR is a database started with
# scripts/testdb.sh and loaded with db/demo.sql, which the run leaves as it was: the assignment-dialogs gallery writes
# machines and operations of its own and gets a throwaway server of its own for them.
# Writes OUT_DIR/<size>/{pages,fresh,switched,screen}/… and prints the number of pictures. Needs Xvfb, ImageMagick
# (import) and xdotool, as the scripts it runs.
set -euo pipefail

# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
[ $# -eq 3 ] || usage
BUILD="$(cd "$1" && pwd)"
DB_DIR="$(cd "$2" && pwd)"
mkdir -p "$3"
OUT="$(cd "$3" && pwd)"
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=/dev/null
source "$DB_DIR/env.sh"
# shellcheck source=scripts/demo-settings.sh
source "$HERE/demo-settings.sh"
RUN="$(mktemp -d)"
# shellcheck disable=SC2317  # called from the trap
cleanup() {
  bash "$HERE/testdb.sh" stop "$RUN/db" || echo "gallery: could not stop the server in $RUN/db" >&2
  rm -rf "$RUN"
}
trap cleanup EXIT
# Signals end the run through the EXIT trap, which stops the server.
trap 'exit 130' INT
trap 'exit 143' TERM
printf '[Installation]\nserviceuser=SERVIS\ndefaultdbpass=\n' >"$RUN/INSTALL.INI"
cp "$BUILD/tools/talvoro_assign_gallery" "$RUN/"
write_demo_settings "$BUILD/tools" "$RUN/SETTINGS.INI" DEMO
export SSL_CERT_FILE="$TALVORO_TEST_DB_CA"

# One step of the run; a step that fails is named and the run goes on with the others.
step() {
  "$@" || { echo "gallery: failed: $*" >&2; failed=$((failed + 1)); }
}
failed=0

# The throwaway server of the assignment-dialogs gallery, with the schema only.
if ! { bash "$HERE/testdb.sh" start "$RUN/db" && bash "$HERE/testdb.sh" load "$RUN/db"; } >"$RUN/db.log" 2>&1; then
  cat "$RUN/db.log" >&2
  echo "gallery: the assignment-dialogs gallery's server did not start" >&2
  exit 1
fi
own_db() { # command...
  # shellcheck source=/dev/null
  ( source "$RUN/db/env.sh" && "$@" )
}

# The galleries that draw offscreen, in both sets; TALVORO_GALLERY_SWITCH and TALVORO_GALLERY_SIZE are set by the
# caller.
offscreen() { # out
  local out="$1" theme
  mkdir -p "$out"
  for theme in gece-mavisi acik; do
    local bright=dark
    [ "$theme" = acik ] && bright=light
    step env -C "$RUN" QT_QPA_PLATFORM=offscreen ./talvoro_assign_gallery "$theme" "$out" >>"$out/run.log" 2>&1
    step env QT_QPA_PLATFORM=offscreen "$BUILD/tools/talvoro_controls_gallery" "$out" "$theme" >>"$out/run.log" 2>&1
    step own_db env QT_QPA_PLATFORM=offscreen "$BUILD/tests/talvoro_assign_dialogs_gallery" "$out" "$bright" \
      >>"$out/run.log" 2>&1
    step env QT_QPA_PLATFORM=offscreen "$BUILD/tests/talvoro_personel_timeline_gallery" "$out" "$bright" M01 \
      >>"$out/run.log" 2>&1
  done
  step bash "$HERE/settings-screenshots.sh" "$BUILD" "$DB_DIR" "$out" >>"$out/run.log" 2>&1
  # The orders gallery draws offscreen too, but its script shares the screen helpers.
  step bash "$HERE/orders-screenshots.sh" "$BUILD" "$DB_DIR" "$out" >>"$out/run.log" 2>&1
}

for size in 1600x900 1920x1080; do
  w="${size%x*}"
  h="${size#*x}"
  # A page's share of the window: the sidebar (232), the shell's margins and gaps, and the top bar.
  page="$((w - 268))x$((h - 92))"
  export SCREEN="${size}x24"
  step bash "$HERE/pages-screenshots.sh" "$BUILD" "$DB_DIR" "$OUT/$size/pages"
  TALVORO_GALLERY_SIZE="$page" offscreen "$OUT/$size/fresh"
  TALVORO_GALLERY_SIZE="$page" TALVORO_GALLERY_SWITCH=1 offscreen "$OUT/$size/switched"
  step bash "$HERE/screenshots.sh" "$BUILD" "$DB_DIR" "$OUT/$size/screen"
  step bash "$HERE/live-screenshots.sh" "$BUILD" "$DB_DIR" "$OUT/$size/screen"
  step bash "$HERE/timeline-screenshots.sh" "$BUILD" "$DB_DIR" "$OUT/$size/screen"
done
echo "gallery: $(find "$OUT" -name '*.png' | wc -l) pictures in $OUT, $failed step(s) failed"
[ "$failed" = 0 ]
