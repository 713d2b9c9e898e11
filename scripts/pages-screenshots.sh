#!/usr/bin/env bash
# Every page of the program (Ctrl+1 … Ctrl+8 and "Ayarlar") on the demo floor, from a fresh start in a colour set and again
# after a live change to the other set through the user card's palette menu, dark first and light first: the dark
# set is the first one of the menu ("Gece Mavisi"), the light one the first light set ("Açık").
#
#   pages-screenshots.sh BUILD_DIR DB_DIR OUT_DIR
#
# BUILD_DIR holds host/talvoro and tools/talvoro_userpass; DB_DIR is a database started with scripts/testdb.sh and
# loaded with db/demo.sql. SCREEN sets the screen (1600x900x24 by default). Writes
# page-N-{dark,light}-{fresh,switched}.png (N = 1 … 9). Needs Xvfb, ImageMagick (import) and xdotool. The waits
# suit a sanitizer build; PAGE_WAIT and SHELL_WAIT shorten them.
set -euo pipefail

# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
[ $# -eq 3 ] || usage
BUILD="$(cd "$1" && pwd)"
DB_DIR="$2"
OUT="$3"
# shellcheck source=scripts/screens-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/screens-common.sh"
xdo() { DISPLAY="$display" xdotool "$@"; }
height="$(echo "${SCREEN:-1600x900x24}" | cut -dx -f2)"

tour() { # set mode
  # A click on the top bar gives the window the keyboard (there is no window manager to do it).
  xdo mousemove 700 40 click 1
  for i in 1 2 3 4 5 6 7 8; do
    xdo key "ctrl+$i"; sleep "${PAGE_WAIT:-4}"; shot "page-$i-$1-$2.png"
  done
  # "Ayarlar" has no shortcut: its sidebar entry, ninth from the top.
  xdo mousemove 120 477 click 1; sleep "${PAGE_WAIT:-4}"; shot "page-9-$1-$2.png"
}

for first in dark light; do
  if [ "$first" = dark ]; then extra=""; other=light; else extra="THEME=acik"; other=dark; fi
  settings DEMO "$TALVORO_TEST_DB_HOST" "$extra"
  start; sleep "${SHELL_WAIT:-12}"
  tour "$first" fresh
  # The palette button of the user card, at the sidebar's foot; the menu lists the sets, the current one marked.
  xdo mousemove 205 $((height - 55)) click 1; sleep 1; shot "theme-menu-$first.png"
  # The menu lists the dark sets first, then the light ones; the first Down highlights its top entry. Seven down to
  # "Açık", the first light set; or one, to the first dark set.
  if [ "$first" = dark ]; then keys=(Down Down Down Down Down Down Down); else keys=(Down); fi
  for k in "${keys[@]}"; do xdo key "$k"; done
  xdo key Return; sleep 3
  tour "$other" switched
  stop
done
echo "pages screenshots: wrote $OUT"
