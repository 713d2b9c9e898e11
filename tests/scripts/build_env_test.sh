#!/usr/bin/env bash
# The demo and test commands build alike: TALVORO_JOBS caps the build jobs and the compiler cache is keyed on paths
# relative to the checkout. A stand-in cmake records each build and stops the command there.
#   build_env_test.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
# shellcheck source=tests/scripts/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/checks.sh"

mkdir "$dir/bin"
cat >"$dir/bin/cmake" <<'EOF'
#!/usr/bin/env bash
# Configuring passes; a build is recorded with the cache settings it would run under, then fails.
[ "${1:-}" = --build ] || exit 0
printf '%s\n' "args=$*" "basedir=${CCACHE_BASEDIR:-}" "nohashdir=${CCACHE_NOHASHDIR:-}" >"$RECORD"
exit 1
EOF
chmod +x "$dir/bin/cmake"

for script in run-demo.sh run-tests.sh; do
  export RECORD="$dir/$script.record"
  PATH="$dir/bin:$PATH" TALVORO_JOBS=3 CCACHE_DIR="$dir/ccache" bash "$root/scripts/$script" >/dev/null 2>&1 || true
  check "$script builds" test -f "$RECORD"
  check "$script builds with TALVORO_JOBS jobs" grep -q -- '--parallel 3$' "$RECORD"
  check "$script keys the cache relative to the checkout" grep -qx "basedir=$root" "$RECORD"
  check "$script keeps the build folder out of the keys" grep -qx 'nohashdir=true' "$RECORD"
done

finish
