# Sourced by run-demo.sh: points a SETTINGS.INI at a test database as a user, keeping every other line.
# shellcheck shell=bash

# write_demo_settings TOOLS_DIR FILE USER: TALVORO_TEST_DB_* from the database's env.sh.
write_demo_settings() {
  local tools="$1" file="$2" user="$3" userpass
  userpass="$("$tools/talvoro_userpass" "$user")"
  # The program's own writer sets these keys and leaves the rest (THEME, autoupdate, [servers]) as it was.
  "$tools/talvoro_settings" "$file" \
    "serverip=$TALVORO_TEST_DB_HOST" "dbport=$TALVORO_TEST_DB_PORT" "dbuser=$TALVORO_TEST_DB_USER" \
    "dbpass=$TALVORO_TEST_DB_PASS" "dbname=Talvoro" "userid=$user" "userpass=$userpass"
  chmod 600 "$file"
}
