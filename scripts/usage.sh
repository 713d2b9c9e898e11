# Sourced by the scripts for their usage text: the calling script's header, the comment lines after the first up to
# the code, so the text shown is always the header as it stands.
# shellcheck shell=bash

# Prints the header to standard error and ends the script with code 2.
usage() {
  sed -n '2,$p' "$0" | sed -n '/^#/!q;p' | grep -v '^# shellcheck' | sed 's/^# \{0,1\}//' >&2 || true
  exit 2
}

# For a script that takes no arguments: the usage for any argument.
no_arguments() {
  [ $# -eq 0 ] && return
  case "$1" in
    -h|--help) ;;
    *) echo "$(basename "$0"): takes no arguments" >&2 ;;
  esac
  usage
}
