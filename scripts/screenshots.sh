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

[ $# -eq 3 ] || { sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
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

settings() { # user server [extra lines]
  local userpass
  userpass="$("$BUILD/tools/talvoro_userpass" "$1")"
  {
    printf '[Settings]\n'
    printf 'serverip=%s\n' "$2"
    printf 'dbport=%s\ndbuser=%s\ndbpass=%s\ndbname=Talvoro\n' "$TALVORO_TEST_DB_PORT" "$TALVORO_TEST_DB_USER" \
      "$TALVORO_TEST_DB_PASS"
    printf 'userid=%s\nuserpass=%s\n' "$1" "$userpass"
    [ $# -lt 3 ] || printf '%s\n' "$3"
  } >"$RUN/SETTINGS.INI"
  printf '[Installation]\nserviceuser=SERVIS\ndefaultdbpass=\n' >"$RUN/INSTALL.INI"
}

start() {
  (cd "$RUN" && DISPLAY="$display" SSL_CERT_FILE="$TALVORO_TEST_DB_CA" ASAN_OPTIONS=detect_leaks=0 exec ./talvoro \
    >>"$OUT/run.log" 2>&1) &
  app=$!
}
stop() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
shot() { DISPLAY="$display" import -window root "$OUT/$1"; }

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
