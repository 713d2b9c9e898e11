#!/usr/bin/env bash
# What a newcomer reads must match the tree: every file the guides name exists, every script, tool and benchmark
# is described in the README, every folder of app/ has its row, and every script's usage text is whole.
#   docs_test.sh [ROOT]      ROOT: the checkout (default: the one this script lies in)
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
# shellcheck source=tests/scripts/checks.sh
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/checks.sh"
cd "$root"
guides=(README.md CODING.md docs/*.md)
mentioned() { grep -qF -- "$1" README.md; }

# Paths in backticks: those that start at a top folder, or at a folder of app/ (as includes are written).
# shellcheck disable=SC2016  # backticks, not an expansion
while IFS= read -r path; do
  case "$path" in
    *'<'* | *'*'* | *'{'*) continue ;;
  esac
  path="${path%% *}" # a command: its program
  case "$path" in
    app/* | host/* | db/* | tests/* | tools/* | bench/* | scripts/* | assets/* | docs/* | .ci/*)
      check "$path (named in a guide) exists" test -e "$path" ;;
    core/* | data/* | reports/* | ui/*)
      check "app/$path (named in a guide) exists" test -e "app/$path" ;;
  esac
done < <(grep -oh '`[^`]*`' "${guides[@]}" | tr -d '`' | sort -u)

# Build folders named in the guides and in the headers of benchmarks, tools and scripts: only those the commands
# make (build/test, build/demo and its database, build/tsan) and the README's benchmark build (build/rel).
while IFS= read -r folder; do
  case "$folder" in
    build/test | build/demo | build/demo-db | build/tsan | build/rel) ;;
    *) check "$folder (named in a guide or a header) is a build folder the guides make" false ;;
  esac
done < <(grep -rohE '(^|[^a-z/._-])build/[a-z-]+' "${guides[@]}" bench tools scripts | sed -E 's/^[^b]*//' | sort -u)

# Every script by name anywhere in the guides, also outside backticks.
while IFS= read -r script; do
  check "$script (named in a guide) exists" test -f "$script"
done < <(grep -ohE 'scripts/[a-z0-9_-]+\.sh' "${guides[@]}" | sort -u)

# The README leads to every other guide.
for guide in "${guides[@]:1}"; do
  check "README.md links $guide" mentioned "]($guide)"
done

# Every script run by hand, every tool and every benchmark is described in the README.
for script in scripts/*.sh; do
  head -1 "$script" | grep -q '^#!' || continue # sourced helpers
  check "$script is described in README.md" mentioned "$script"
done
while IFS= read -r tool; do
  check "tool $tool is described in README.md" mentioned "$tool"
done < <(grep -ohE '^add_executable\((talvoro_[a-z_]+)' tools/CMakeLists.txt tests/CMakeLists.txt | cut -d'(' -f2)
while IFS= read -r option; do
  check "CMake option $option is described in README.md" mentioned "\`$option\`"
done < <(grep -ohE '^ *option\((TALVORO_[A-Z_]+)' CMakeLists.txt tests/CMakeLists.txt | cut -d'(' -f2)
for src in bench/*_bench.cpp; do
  stem="$(basename "$src" .cpp)"
  check "benchmark bench_$stem is described in README.md" mentioned "bench_$stem "
done

# Every folder of app/ and of app/ui/ has its row in the README's layout.
for dir in app/*/ app/ui/*/; do
  check "${dir%/} has a row in README.md" mentioned "| \`${dir%/}\` |"
done

# A script given no arguments prints its whole header (the comment lines after the first, up to the code).
header() {
  sed -n '2,$p' "$1" | sed -n '/^#/!q;p' | grep -v '^# shellcheck' | sed 's/^# \{0,1\}//'
}
for script in scripts/*.sh; do
  # Only scripts that refuse to start without their arguments (run-demo.sh and run-tests.sh would build).
  grep -qE '^\[ \$# -(eq|ge) [0-9] \] \|\|' "$script" || continue
  out="$(bash "$script" </dev/null 2>&1 >/dev/null || true)"
  check "$script with no arguments prints its whole header" test "$out" = "$(header "$script")"
done
for script in scripts/*.sh; do
  grep -qE '^ *-h\|--help\) usage' "$script" || continue
  out="$(bash "$script" --help </dev/null 2>&1 >/dev/null || true)"
  check "$script --help prints its whole header" test "$out" = "$(header "$script")"
done

finish
