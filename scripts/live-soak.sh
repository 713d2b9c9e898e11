#!/usr/bin/env bash
# Leaves the real program on DEMO's live page ("Atölye", 20 cards, refreshed every 6 s) for MINUTES minutes on an
# Xvfb display of 1920x1080 and prints its resident size and CPU every minute, then the size at a few marks and
# its slope after the first two minutes (tools/live_soak.cpp). The page's memory should stay flat.
#
#   live-soak.sh BUILD_DIR DB_DIR MINUTES OUT_DIR
#
# BUILD_DIR holds host/talvoro, tools/talvoro_userpass and tools/talvoro_live_soak (a Release build such as
# build/demo); DB_DIR is a database started with scripts/testdb.sh and loaded with db/demo.sql, whose events keep
# the floor moving. Writes soak.txt (the figures, also printed) and run.log (the program's output) to OUT_DIR.
# SCREEN=WxHxD sets another display size; TALVORO_SOAK_SAMPLE_SECONDS spaces the samples. Needs Xvfb.
set -euo pipefail

# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
[ $# -eq 4 ] || usage
BUILD="$(cd "$1" && pwd)"
DB_DIR="$2"
MINUTES="$3"
OUT="$4"
SCREEN="${SCREEN:-1920x1080x24}"
# shellcheck source=scripts/screens-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/screens-common.sh"

settings DEMO "$TALVORO_TEST_DB_HOST"
(cd "$RUN" && DISPLAY="$display" SSL_CERT_FILE="$TALVORO_TEST_DB_CA" TALVORO_INSTANCE_PORT=0 \
  "$BUILD/tools/talvoro_live_soak" "$MINUTES" ./talvoro 2>>"$OUT/run.log") | tee "$OUT/soak.txt"
