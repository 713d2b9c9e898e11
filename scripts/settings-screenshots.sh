#!/usr/bin/env bash
# Screenshots of the settings page on the demo database: every item for the privileged account and for an ordinary
# user, and the dialogs, dark and light.
#
#   settings-screenshots.sh BUILD_DIR DB_DIR OUT_DIR
#
# BUILD_DIR holds tools/talvoro_userpass, tools/talvoro_settings and tools/talvoro_settings_gallery; DB_DIR is a
# database started with scripts/testdb.sh and loaded with db/demo.sql. Draws offscreen (QWidget::grab): needs no
# display. Writes settings-*-<THEME_ID>.png and dialog-*-<THEME_ID>.png into OUT_DIR.
set -euo pipefail

# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
[ $# -eq 3 ] || usage
BUILD="$(cd "$1" && pwd)"
DB_DIR="$2"
mkdir -p "$3"
OUT="$(cd "$3" && pwd)"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=/dev/null
source "$DB_DIR/env.sh"
# shellcheck source=scripts/demo-settings.sh
source "$ROOT/scripts/demo-settings.sh"
RUN="$(mktemp -d)"
trap 'rm -rf "$RUN"' EXIT
# The gallery reads SETTINGS.INI and INSTALL.INI beside itself, as the program does.
cp "$BUILD/tools/talvoro_settings_gallery" "$RUN/"
printf '[Installation]\nserviceuser=SERVIS\ndefaultdbpass=\n' >"$RUN/INSTALL.INI"
for user in SERVIS DEMO; do
  write_demo_settings "$BUILD/tools" "$RUN/SETTINGS.INI" "$user"
  for theme in gece-mavisi acik; do
    (cd "$RUN" && QT_QPA_PLATFORM=offscreen SSL_CERT_FILE="$TALVORO_TEST_DB_CA" ./talvoro_settings_gallery "$theme" "$OUT")
  done
done
echo "settings screenshots: wrote $OUT"
