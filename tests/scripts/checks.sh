# Sourced by the shell checks: `check DESCRIPTION COMMAND...` counts and reports one case, `finish` ends the run.
# shellcheck shell=bash
passes=0
failures=0
check() {
  local what="$1"; shift
  if "$@"; then echo "ok: $what"; passes=$((passes + 1)); else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
