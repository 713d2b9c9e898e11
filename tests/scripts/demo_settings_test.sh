#!/usr/bin/env bash
# The demo script's settings step: the connection lines follow the database, the user's other lines stay.
#   demo_settings_test.sh TOOLS_DIR
set -euo pipefail
tools="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=scripts/demo-settings.sh
source "$here/../../scripts/demo-settings.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

export TALVORO_TEST_DB_HOST=127.0.0.1 TALVORO_TEST_DB_PORT=40001 TALVORO_TEST_DB_USER=app TALVORO_TEST_DB_PASS=secret
ini="$dir/SETTINGS.INI"

# A first run writes every connection line.
write_demo_settings "$tools" "$ini" DEMO
check "fresh file has the server" grep -qx 'serverip = 127.0.0.1' "$ini"
check "fresh file has the user" grep -qx 'userid = DEMO' "$ini"
check "fresh file is private" test "$(stat -c %a "$ini")" = 600

# The user picks a colour set and keeps a server list; the database moves to another port.
printf '[Settings]\r\nServerIP=10.0.0.9\r\nTHEME=kum\r\ndbport=39999\r\nautoupdate=0\r\n[servers]\r\nHat 2=10.0.0.7\r\n' >"$ini"
export TALVORO_TEST_DB_PORT=40002
write_demo_settings "$tools" "$ini" DEMO
check "the colour set stays" grep -q '^THEME=kum' "$ini"
check "autoupdate stays" grep -q '^autoupdate=0' "$ini"
check "the server list stays" grep -q '^Hat 2=10.0.0.7' "$ini"
check "the port follows the database" grep -q '^dbport = 40002' "$ini"
check "a key in other letter case is replaced, not repeated" test "$(grep -ci '^serverip' "$ini")" = 1
check "the server follows the database" grep -qi '^serverip = 127.0.0.1' "$ini"
check "the user's line break is kept" grep -q $'^THEME=kum\r$' "$ini"
check "new keys go into [Settings]" test "$(sed -n '/^\[servers\]/,$p' "$ini" | grep -c '=')" = 1

finish
