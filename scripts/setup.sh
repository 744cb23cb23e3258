#!/usr/bin/env bash
# Installs the Debian packages that Brevix builds, runs and tests with, when they are missing.
# Idempotent: a machine that has them all installs nothing.
set -euo pipefail

# clang, its sanitizer runtimes and llvm (whose llvm-symbolizer puts file and line into the
# sanitizer reports) build the sanitizer and fuzz tree. Qt's translations and SVG plugins are what
# the program loads at run time (Qt's own texts in Chinese, its icon); lintian, desktop-file-utils
# and appstream check the Debian package (scripts/package.sh), whose PNG icons rsvg-convert
# (librsvg2-bin) draws from the SVG.
packages=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc libgl-dev
  qt6-translations-l10n libqt6svg6 qt6-qpa-plugins
  libsqlite3-dev sqlite3
  unixodbc unixodbc-dev odbc-postgresql tdsodbc odbc-mdbtools
  postgresql
  googletest libgtest-dev
  clang libclang-rt-dev llvm
  xvfb xauth xdotool x11-utils x11-apps imagemagick
  fonts-arphic-uming fonts-dejavu-core
  lintian desktop-file-utils appstream dpkg-dev
  librsvg2-bin
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
echo "setup: done"
