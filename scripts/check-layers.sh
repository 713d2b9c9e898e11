#!/usr/bin/env bash
# Fails when a source file of app/ includes a file of a higher layer, and lists each such include.
#   scripts/check-layers.sh [ROOT]      ROOT: the checkout (default: the one this script lies in)
# A file may include its own folder and any folder of a lower layer. Pages share one layer: a page folder may use
# another page's folder only along the peer uses listed below, which must form no cycle. Needs bash, awk and tsort.
set -euo pipefail
# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
case "${1-}" in
  -h|--help) usage ;;
esac
[ $# -le 1 ] || usage
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
[ -d "$root/app" ] || { echo "check-layers: $root holds no app/ folder" >&2; usage; }
cd "$root"

# Folder under app/ (. for app/ itself, ui for the files directly in app/ui), then its layer.
layers='
core            0
data            1
reports         2
ui              3
ui/widgets      4
ui/live         5
ui/graphs       5
ui/reports      5
ui/assign       5
ui/parts        5
ui/workorders   5
ui/scrap        5
ui/personel     5
ui/maintenance  5
ui/settings     5
ui/shell        6
.               7
'

# One page folder using another: user, used, what for.
peers='
ui/graphs       ui/parts     the part dialog, opened on a part tapped on the page
ui/assign       ui/parts     the part dialog, opened from the part-codes tab
ui/assign       ui/live      the machine state colours of the live cards
ui/personel     ui/graphs    the working-state colours of the machine timeline
ui/workorders   ui/reports   the report preview window
'

if ! cycle=$(awk 'NF { print $1, $2 }' <<<"$peers" | tsort 2>&1 >/dev/null) || [[ -n "$cycle" ]]; then
  echo "check-layers: the peer uses form a cycle:" >&2
  echo "$cycle" >&2
  exit 1
fi

# Every source file of app/, then every include as file:line:text; awk resolves each include as the compiler does:
# a quoted one beside the file first, then under app/ (the one include folder), one in angle brackets under app/
# only, with "." and ".." taken out of the path. What resolves to no file of app/ (Qt's, generated) is not ours.
{
  find app -type f \( -name '*.h' -o -name '*.cpp' \) | LC_ALL=C sort
  echo '--'
  find app -type f \( -name '*.h' -o -name '*.cpp' \) -print0 | LC_ALL=C sort -z \
    | xargs -0 -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' || true
} | awk -v layers="$layers" -v peers="$peers" '
  # The path without "." and empty steps, each ".." taking back the step before it; empty when it climbs out.
  function clean(path,    n, step, kept, k, i, out) {
    n = split(path, step, "/"); k = 0
    for (i = 1; i <= n; i++) {
      if (step[i] == "" || step[i] == ".") continue
      if (step[i] == "..") { if (k == 0) return ""; k--; continue }
      kept[++k] = step[i]
    }
    out = kept[1]
    for (i = 2; i <= k; i++) out = out "/" kept[i]
    return out
  }
  function folder(path,    d) {
    d = path
    sub(/^app\//, "", d)
    if (d !~ /\//) return "."
    sub(/\/[^\/]*$/, "", d)
    return d
  }
  BEGIN {
    n = split(layers, rows, "\n")
    for (i = 1; i <= n; i++) { split(rows[i], f, " "); if (f[1] != "") rank[f[1]] = f[2] }
    n = split(peers, rows, "\n")
    for (i = 1; i <= n; i++) { split(rows[i], f, " "); if (f[1] != "") peer[f[1] " " f[2]] = 1 }
    listing = 1; bad = 0
  }
  listing && $0 == "--" { listing = 0; next }
  listing { exists[$0] = 1; if (!(folder($0) in rank)) unknown[folder($0)] = 1; next }
  {
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    quoted = rest ~ /^[^<"]*"/
    inc = rest; sub(/^[^<"]*[<"]/, "", inc); sub(/[>"].*/, "", inc)
    shown = quoted ? "\"" inc "\"" : "<" inc ">"
    dir = file; sub(/\/[^\/]*$/, "", dir)
    beside = clean(dir "/" inc); under = clean("app/" inc)
    if (quoted && (beside in exists)) target = beside
    else if (under in exists) target = under
    else next
    from = folder(file); to = folder(target)
    if (from == to || !(from in rank) || !(to in rank)) next
    if (rank[to] < rank[from] || (from " " to) in peer) next
    printf "%s:%s: #include %s: %s (layer %d) may not include %s (layer %d)\n", file, line, shown, from, rank[from], to, rank[to]
    bad = 1
  }
  END {
    for (d in unknown) { printf "app/%s: a folder without a layer: add it to scripts/check-layers.sh\n", d; bad = 1 }
    if (bad) { print "check-layers: includes against the layers (see docs/ARCHITECTURE.md)"; exit 1 }
    print "check-layers: every include in app/ stays in its folder, goes down a layer or is a listed peer use"
  }'
