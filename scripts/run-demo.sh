#!/usr/bin/env bash
# Sets up and runs the program on a local demo database.
#
#   run-demo.sh [--keep-db] [-- program args]   build Release in build/demo, start/load the demo database
#                                              in build/demo-db, write the INI files, run the program
#   run-demo.sh --stop                          stop the demo database
#
# The demo database is stopped when the program exits unless --keep-db is given. TALVORO_JOBS=N caps the build jobs.
# Needs Debian bookworm, root or sudo for apt-get the first time (scripts/install-deps.sh), and a display. On a
# machine without one (over ssh) install the packages first, which bring xvfb-run, then run it on a virtual screen:
#   scripts/install-deps.sh && xvfb-run -a -s "-screen 0 1600x900x24" scripts/run-demo.sh
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

DB_DIR="$ROOT/build/demo-db"
BUILD_DIR="$ROOT/build/demo"
HOST_DIR="$BUILD_DIR/host"
EXE="$HOST_DIR/talvoro"
TESTDB=(bash "$ROOT/scripts/testdb.sh")

say() { echo "run-demo: $*" >&2; }
# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"

args=("$@")
keep_db=0
prog_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --stop)
      [ $# -eq 1 ] || usage
      "${TESTDB[@]}" stop "$DB_DIR"
      say "demo database stopped"
      exit 0
      ;;
    --keep-db) keep_db=1 ;;
    --) shift; prog_args=("$@"); break ;;
    -h|--help) usage ;;
    *) say "unknown option: $1"; usage ;;
  esac
  shift
done

# Without a display the program's window cannot open: say what to run before the long build, not after it.
if [ -z "${DISPLAY-}" ] && [ -z "${WAYLAND_DISPLAY-}" ]; then
  case "${QT_QPA_PLATFORM-}" in
    "" | xcb* | wayland*)
      say "no display to open the window on (DISPLAY is not set). On a machine without a desktop (over ssh),"
      say "install the packages once (they bring xvfb-run), then run the demo on a virtual screen:"
      say "  scripts/install-deps.sh"
      say "  xvfb-run -a -s \"-screen 0 1600x900x24\" scripts/run-demo.sh${args[*]+ ${args[*]}}"
      exit 1
      ;;
  esac
fi

say "checking packages"
bash scripts/install-deps.sh

# shellcheck source=scripts/build-env.sh
source "$ROOT/scripts/build-env.sh"

say "building Release in build/demo with $jobs jobs"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTALVORO_SANITIZE=OFF -DTALVORO_TESTS=OFF -DTALVORO_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel "$jobs"
[ -x "$EXE" ] || { say "no executable at $EXE after the build"; exit 1; }

# shellcheck disable=SC2317  # called from the trap
stop_db() {
  "${TESTDB[@]}" stop "$DB_DIR" || say "could not stop the demo database"
}

# A running demo database is reused as it is; otherwise a fresh one is started.
if [ -s "$DB_DIR/mysqld.pid" ] && [ -f "$DB_DIR/env.sh" ] && kill -0 "$(cat "$DB_DIR/mysqld.pid")" 2>/dev/null \
    && "${TESTDB[@]}" sql "$DB_DIR" -N -e 'SELECT 1' >/dev/null 2>&1; then
  say "reusing the demo database in build/demo-db"
else
  mkdir -p "$ROOT/build"
  "${TESTDB[@]}" start "$DB_DIR"
fi
[ "$keep_db" -eq 1 ] || trap stop_db EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

# shellcheck source=/dev/null
source "$DB_DIR/env.sh"
load_files=()
[ ! -f db/demo.sql ] || load_files+=("$ROOT/db/demo.sql")
"${TESTDB[@]}" load "$DB_DIR" "${load_files[@]}"

# shellcheck source=scripts/demo-settings.sh
source "$ROOT/scripts/demo-settings.sh"
# The connection lines follow the demo database; the user's colour set and other lines stay.
write_demo_settings "$BUILD_DIR/tools" "$HOST_DIR/SETTINGS.INI" DEMO
{
  printf '[Installation]\n'
  printf 'serviceuser=SERVIS\n'
  printf 'defaultdbpass=\n'
} >"$HOST_DIR/INSTALL.INI"

say "starting $EXE (database 127.0.0.1:$TALVORO_TEST_DB_PORT)"
rc=0
(cd "$HOST_DIR" && SSL_CERT_FILE="$TALVORO_TEST_DB_CA" "$EXE" "${prog_args[@]}") || rc=$?
say "program exited with $rc"
if [ "$keep_db" -eq 1 ]; then
  say "demo database left running; stop it with: scripts/run-demo.sh --stop"
fi
exit "$rc"
