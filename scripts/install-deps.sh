#!/usr/bin/env bash
# Installs every Debian package needed to build, test and run Talvoro. Safe to run again.
#   install-deps.sh           (no arguments; run-tests.sh and run-demo.sh call it)
# Needs Debian bookworm's apt, and root or sudo when a package is missing.
set -euo pipefail
# shellcheck source=scripts/usage.sh
source "$(dirname "${BASH_SOURCE[0]}")/usage.sh"
no_arguments "$@"

packages=(
  build-essential cmake ninja-build ccache pkg-config git openssl ca-certificates clang-format
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-pdf-dev qt6-svg-dev qt6-translations-l10n
  libqt6svg6 libqt6pdfwidgets6 libqt6opengl6-dev libgl-dev libxcb1-dev
  qcoro-qt6-dev
  libmariadb-dev mariadb-server mariadb-client
  libxlsxwriter-dev libzip-dev libpugixml-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-roboto-unhinted fonts-material-design-icons-iconfont
  xvfb xauth poppler-utils imagemagick xdotool
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
