#!/usr/bin/env bash
# The demo and test commands build alike: TALVORO_JOBS caps the build jobs and the compiler cache is keyed on paths
# relative to the checkout. A stand-in cmake records each build and stops the command there. Without a display the
# demo command says what to run instead, before it builds.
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
  PATH="$dir/bin:$PATH" DISPLAY=:99 TALVORO_JOBS=3 CCACHE_DIR="$dir/ccache" bash "$root/scripts/$script" \
    >/dev/null 2>&1 || true
  check "$script builds" test -f "$RECORD"
  check "$script builds with TALVORO_JOBS jobs" grep -q -- '--parallel 3$' "$RECORD"
  check "$script keys the cache relative to the checkout" grep -qx "basedir=$root" "$RECORD"
  check "$script keeps the build folder out of the keys" grep -qx 'nohashdir=true' "$RECORD"
done

# No display: the demo command names the packages' script and the xvfb-run line (with its own arguments), and
# neither builds nor starts anything. A platform that needs no display (offscreen) goes on to the build.
export RECORD="$dir/nodisplay.record"
rc=0
out="$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$dir/bin:$PATH" CCACHE_DIR="$dir/ccache" \
  bash "$root/scripts/run-demo.sh" --keep-db 2>&1)" || rc=$?
check "run-demo.sh without a display fails" test "$rc" = 1
check "run-demo.sh without a display names the packages' script" grep -qx 'run-demo:   scripts/install-deps.sh' \
  <<<"$out"
check "run-demo.sh without a display gives the xvfb-run line" grep -qxF \
  'run-demo:   xvfb-run -a -s "-screen 0 1600x900x24" scripts/run-demo.sh --keep-db' <<<"$out"
check "run-demo.sh without a display builds nothing" test ! -e "$RECORD"
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen PATH="$dir/bin:$PATH" CCACHE_DIR="$dir/ccache" \
  bash "$root/scripts/run-demo.sh" >/dev/null 2>&1 || true
check "run-demo.sh offscreen builds" test -f "$RECORD"

finish
