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

[ $# -eq 3 ] || { sed -n '2,8p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
BUILD="$(cd "$1" && pwd)"
DB_DIR="$2"
OUT="$3"
mkdir -p "$OUT"
# shellcheck source=/dev/null
source "$DB_DIR/env.sh"

RUN="$(mktemp -d)"
cp "$BUILD/host/talvoro" "$RUN/"
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1600x900x24 >/dev/null 2>&1 &
xvfb=$!
app=""
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$RUN"
}
trap cleanup EXIT
sleep 1

settings() { # theme
  local userpass
  userpass="$("$BUILD/tools/talvoro_userpass" DEMO)"
  {
    printf '[Settings]\nserverip=%s\n' "$TALVORO_TEST_DB_HOST"
    printf 'dbport=%s\ndbuser=%s\ndbpass=%s\ndbname=Talvoro\n' "$TALVORO_TEST_DB_PORT" "$TALVORO_TEST_DB_USER" \
      "$TALVORO_TEST_DB_PASS"
    printf 'userid=DEMO\nuserpass=%s\n' "$userpass"
    [ -z "$1" ] || printf 'THEME=%s\n' "$1"
  } >"$RUN/SETTINGS.INI"
  printf '[Installation]\nserviceuser=SERVIS\ndefaultdbpass=\n' >"$RUN/INSTALL.INI"
}
start() { # program [args]
  (cd "$RUN" && DISPLAY="$display" SSL_CERT_FILE="$TALVORO_TEST_DB_CA" ASAN_OPTIONS=detect_leaks=0 exec "$@" \
    >>"$OUT/run.log" 2>&1) &
  app=$!
}
stop() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
shot() { DISPLAY="$display" import -window root "$OUT/$1"; }
cards() { DISPLAY="$display" import -window root -crop 1304x274+0+0 +repage "$OUT/$1"; }

settings ""
start ./talvoro; sleep 7; shot live-5x4-dark.png; sleep 12; shot live-5x4-later.png; stop
settings acik
start ./talvoro; sleep 7; shot live-5x4-light.png
# The card menu of the second card, then the coefficient dialog it opens.
DISPLAY="$display" xdotool mousemove 640 260 click 3; sleep 0.6; shot card-menu.png
DISPLAY="$display" xdotool mousemove 670 282 click 1; sleep 2; shot coeff-dialog.png; stop
start "$BUILD/tools/talvoro_live_gallery"; sleep 3; cards cards-dark.png; stop
start "$BUILD/tools/talvoro_live_gallery" acik; sleep 3; cards cards-light.png; stop
echo "live screenshots: wrote $OUT"
