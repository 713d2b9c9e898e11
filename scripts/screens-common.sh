# Shared by the screenshot scripts: a copy of the program in a temp folder, an Xvfb display, and helpers.
# Sourced with BUILD, DB_DIR and OUT set; defines RUN, display, settings, start, stop and shot.
# shellcheck shell=bash

mkdir -p "$OUT"
# shellcheck source=/dev/null
source "$DB_DIR/env.sh"

RUN="$(mktemp -d)"
cp "$BUILD/host/talvoro" "$RUN/"
# Xvfb picks a free display and writes its number once it accepts clients: a guessed number could be another
# run's display, and the shots would show that one.
Xvfb -displayfd 3 -screen 0 "${SCREEN:-1600x900x24}" 3>"$RUN/display" >/dev/null 2>&1 &
xvfb=$!
app=""
# shellcheck disable=SC2317  # called from the trap
cleanup() {
  [ -z "$app" ] || kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$RUN"
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$RUN/display" ] && break; sleep 0.1; done
[ -s "$RUN/display" ] || { echo "screenshots: Xvfb did not start" >&2; exit 1; }
display=":$(cat "$RUN/display")"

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
# The copy guards a port of its own (any free one): on the default port a demo the user runs would answer it,
# and it would only bring the demo's window forward and end.
start() { # [program [args]], the copied program by default
  [ $# -gt 0 ] || set -- ./talvoro
  (cd "$RUN" && DISPLAY="$display" SSL_CERT_FILE="$TALVORO_TEST_DB_CA" ASAN_OPTIONS=detect_leaks=0 \
    TALVORO_INSTANCE_PORT=0 exec "$@" >>"$OUT/run.log" 2>&1) &
  app=$!
}
stop() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  app=""
}
shot() { DISPLAY="$display" import -window root "$OUT/$1"; }
