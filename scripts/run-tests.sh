#!/usr/bin/env bash
# Sets up and runs every test: packages, a sanitizer build in build/test, throwaway test databases, ctest.
#   run-tests.sh [CTEST_ARGS...]   e.g.  scripts/run-tests.sh -R '^ui_scrap_page_test$' --repeat until-fail:3
# TALVORO_JOBS=N caps the build and test jobs (and the test servers, up to four); TALVORO_RUN_TSAN=1 also runs the
# database suite under ThreadSanitizer in build/tsan. Needs Debian bookworm, and root or sudo for apt-get the first
# time (scripts/install-deps.sh).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

say() { echo "run-tests: $*" >&2; }
# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
case "${1-}" in
  -h|--help) usage ;;
esac

say "checking packages"
bash scripts/install-deps.sh

# shellcheck source=scripts/build-env.sh
source "$ROOT/scripts/build-env.sh"

say "configuring build/test"
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVORO_SANITIZE=ON -DTALVORO_WERROR=ON \
  -DTALVORO_TEST_DB_POOL=ON
say "building with $jobs jobs"
cmake --build build/test --parallel "$jobs"

# Database suites spend most of their time waiting on their server: one server per job, up to four, lets them
# run side by side; ctest hands each suite one of them, as listed in resources.json.
servers=$(( jobs < 4 ? jobs : 4 ))
dbdir="$(mktemp -d "${TMPDIR:-/tmp}/talvoro-testdb.XXXXXX")"
# shellcheck disable=SC2317  # called from the trap
cleanup() {
  local i
  for ((i = 0; i < servers; i++)); do
    bash "$ROOT/scripts/testdb.sh" stop "$dbdir/db$i" || say "could not stop the test database in $dbdir/db$i"
  done
  rm -rf "$dbdir"
}
trap cleanup EXIT
# Turn signals into a normal exit so the EXIT trap still stops the servers.
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

say "starting $servers test database(s) in $dbdir"
pids=()
for ((i = 0; i < servers; i++)); do
  ( bash scripts/testdb.sh start "$dbdir/db$i" && bash scripts/testdb.sh load "$dbdir/db$i" ) &
  pids+=("$!")
done
# Every start is waited for before giving up, so the clean-up never removes a folder a server is still using.
started=1
for pid in "${pids[@]}"; do
  wait "$pid" || started=0
done
[ "$started" = 1 ] || { say "a test database did not start"; exit 1; }
pool=""
ids=""
for ((i = 0; i < servers; i++)); do
  pool="$pool${pool:+:}$dbdir/db$i"
  ids="$ids${ids:+,}{\"id\": \"$i\", \"slots\": 1}"
done
printf '{"version": {"major": 1, "minor": 0}, "local": [{"testdb": [%s]}]}\n' "$ids" >"$dbdir/resources.json"
# The first server is also the plain environment, for anything that runs outside a resource group.
# shellcheck source=/dev/null
source "$dbdir/db0/env.sh"
export TALVORO_TEST_DB_POOL="$pool"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

rc=0
ctest --test-dir build/test --output-on-failure --no-tests=error -j"$jobs" --resource-spec-file "$dbdir/resources.json" \
  "$@" || rc=$?
say "ctest exited with $rc"

# The statement queue hands work between the UI thread and its worker: the database suite runs once more under
# ThreadSanitizer, in a small build of its own (it cannot be combined with AddressSanitizer). On request
# (TALVORO_RUN_TSAN=1) until its reports on the queue's own mutex hand-offs are understood.
if [ "${TALVORO_RUN_TSAN:-0}" = 1 ]; then
  say "ThreadSanitizer build of the database suite in build/tsan"
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTALVORO_TSAN=ON -DTALVORO_WERROR=ON \
    -DTALVORO_BENCH=OFF
  cmake --build build/tsan --parallel "$jobs" --target data_database_test
  # Without address randomisation: GCC 12's ThreadSanitizer cannot map its shadow under the wide randomisation
  # of recent kernels.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp" \
    setarch "$(uname -m)" -R ctest --test-dir build/tsan --output-on-failure --no-tests=error \
    -R '^data_database_test$' || rc=$?
  say "ThreadSanitizer run done, exit code now $rc"
fi
exit "$rc"
