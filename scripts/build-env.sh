# Sourced by run-tests.sh and run-demo.sh: the shared compiler cache and the build's job count.
# shellcheck shell=bash

# TALVORO_JOBS caps the build and test jobs on a machine shared with other builds.
# shellcheck disable=SC2034  # read by the sourcing script
jobs="${TALVORO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
# Kept outside the checkout so that fresh clones on the same machine reuse it.
export CCACHE_DIR="${CCACHE_DIR:-${HOME:-/tmp}/.cache/talvoro-ccache}"
# Paths relative to the checkout so that clones in other folders hit the same cache entries.
export CCACHE_BASEDIR="$ROOT"
# Debug builds: without this the build folder's absolute path goes into every key. Precompiled headers: the
# header is made during the build, so its defines and fresh time stamps must not turn the cache off.
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
mkdir -p "$CCACHE_DIR"
