#!/usr/bin/env bash
# The layer check on small trees: what it lets through and what it stops, with the offending line.
#   check_layers_test.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
check_layers="$here/../../scripts/check-layers.sh"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
passes=0
failures=0
ok() { echo "ok: $1"; passes=$((passes + 1)); }
failed() { echo "FAILED: $1"; failures=$((failures + 1)); }

# A tree with one file in every layer, each including the one below it.
base_tree() { # root
  local r="$1"
  mkdir -p "$r"/app/{core,data,reports,ui/widgets,ui/live,ui/assign,ui/scrap,ui/shell}
  echo '#pragma once' >"$r/app/core/clock.h"
  printf '#include "core/clock.h"\n' >"$r/app/data/database.h"
  printf '#include "data/database.h"\n' >"$r/app/reports/report.h"
  printf '#include "reports/report.h"\n#include <QObject>\n' >"$r/app/ui/page_context.h"
  printf '#include "ui/page_context.h"\n' >"$r/app/ui/widgets/grid.h"
  printf '#include "ui/widgets/grid.h"\n' >"$r/app/ui/live/card.h"
  printf '#include "card.h"\n#include "moc_card.cpp"\n' >"$r/app/ui/live/card.cpp"
  printf '#include "ui/live/card.h"\n' >"$r/app/ui/assign/assign_page.h"
  printf '#include "ui/widgets/grid.h"\n' >"$r/app/ui/scrap/scrap_page.h"
  printf '#include "ui/assign/assign_page.h"\n#include "ui/scrap/scrap_page.h"\n' >"$r/app/ui/shell/main_shell.cpp"
  printf '#include "ui/shell/main_shell.h"\n' >"$r/app/ui/shell/talvoro_app.cpp"
  echo '#pragma once' >"$r/app/ui/shell/main_shell.h"
  printf '#include "main.h"\n#include "ui/shell/main_shell.h"\n' >"$r/app/main.cpp"
  echo '#pragma once' >"$r/app/main.h"
}

# name | file | text added at its end (empty: the tree as built) | expected: pass, or the text the failure names
cases=(
  "the tree as built|app/main.cpp||pass"
  "a listed peer use|app/ui/assign/assign_page.h|#include \"ui/live/card.h\"|pass"
  "an include beside the file|app/ui/live/card.cpp|#include \"card.h\"|pass"
  "base includes the shell|app/ui/page_context.h|#include \"ui/shell/main_shell.h\"|app/ui/page_context.h:3: #include \"ui/shell/main_shell.h\": ui (layer 3) may not include ui/shell (layer 6)"
  "a widget includes a page|app/ui/widgets/grid.h|#  include \"ui/live/card.h\"|app/ui/widgets/grid.h:2: #include \"ui/live/card.h\": ui/widgets (layer 4) may not include ui/live (layer 5)"
  "a page includes an unlisted page|app/ui/scrap/scrap_page.h|#include \"ui/live/card.h\"|app/ui/scrap/scrap_page.h:2: #include \"ui/live/card.h\": ui/scrap (layer 5)"
  "a peer use against its direction|app/ui/live/card.h|#include \"ui/assign/assign_page.h\"|app/ui/live/card.h:2: #include \"ui/assign/assign_page.h\""
  "core includes data|app/core/clock.h|#include \"data/database.h\"|app/core/clock.h:2: #include \"data/database.h\": core (layer 0) may not include data (layer 1)"
  "a page includes the entry routine|app/ui/live/card.h|#include \"main.h\"|app/ui/live/card.h:2: #include \"main.h\": ui/live (layer 5) may not include . (layer 7)"
  # Paths the compiler resolves as well: up from the file's folder, through ".", in angle brackets under app/.
  "up a folder into the shell|app/ui/live/card.h|#include \"../shell/main_shell.h\"|app/ui/live/card.h:2: #include \"../shell/main_shell.h\": ui/live (layer 5) may not include ui/shell (layer 6)"
  "through . and up into the shell|app/ui/widgets/grid.h|#include \"./../shell/main_shell.h\"|app/ui/widgets/grid.h:2: #include \"./../shell/main_shell.h\": ui/widgets (layer 4) may not include ui/shell (layer 6)"
  "angle brackets into the shell|app/ui/page_context.h|#include <ui/shell/main_shell.h>|app/ui/page_context.h:3: #include <ui/shell/main_shell.h>: ui (layer 3) may not include ui/shell (layer 6)"
  "angle brackets through a detour|app/core/clock.h|#include <core/../data/./database.h>|app/core/clock.h:2: #include <core/../data/./database.h>: core (layer 0) may not include data (layer 1)"
  "up from app/ and back into it|app/data/database.h|#include \"../app/ui/page_context.h\"|app/data/database.h:2: #include \"../app/ui/page_context.h\": data (layer 1) may not include ui (layer 3)"
  "up a folder and down a layer|app/ui/live/card.h|#include \"../widgets/grid.h\"|pass"
  "up and back into its own folder|app/ui/live/card.cpp|#include \"../live/card.h\"|pass"
  "up out of the checkout|app/ui/live/card.h|#include \"../../../../shell/main_shell.h\"|pass"
  "angle brackets resolve under app/ only, not beside the file|app/ui/page_context.h|#include <shell/main_shell.h>|pass"
)

for row in "${cases[@]}"; do
  IFS='|' read -r name file added expected <<<"$row"
  rm -rf "$dir/tree"
  base_tree "$dir/tree"
  [[ -z "$added" ]] || echo "$added" >>"$dir/tree/$file"
  rc=0
  out="$(bash "$check_layers" "$dir/tree" 2>&1)" || rc=$?
  if [[ "$expected" == pass ]]; then
    if [[ $rc == 0 ]]; then ok "$name"; else failed "$name: $out"; fi
  elif [[ $rc != 0 && "$out" == *"$expected"* ]]; then
    ok "$name"
  else
    failed "$name (exit $rc): $out"
  fi
done

# A new folder must be given its layer before anything in it passes.
rm -rf "$dir/tree"
base_tree "$dir/tree"
mkdir -p "$dir/tree/app/ui/kiosk"
printf '#include "ui/widgets/grid.h"\n' >"$dir/tree/app/ui/kiosk/kiosk_page.h"
rc=0
out="$(bash "$check_layers" "$dir/tree" 2>&1)" || rc=$?
if [[ $rc != 0 && "$out" == *"app/ui/kiosk: a folder without a layer"* ]]; then
  ok "a folder without a layer"
else
  failed "a folder without a layer (exit $rc): $out"
fi

echo "$passes passed, $failures failed"
[[ $failures == 0 ]]
