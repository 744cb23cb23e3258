#!/usr/bin/env bash
# Runs the Windows test programs of a Windows build (scripts/windows.sh) under Wine: one Wine
# prefix for the run, made afresh in a temporary folder and kept running (wineserver -p) so that
# each program starts quickly; each test program once, with all of its cases in one process
# (CTest, two at a time), on Qt's offscreen platform. Wine runs as a Taiwanese workstation: locale
# zh-TW, ANSI code page 950 (Big5).
#
#   bash scripts/windows-test.sh [build-windows]
#
# A skipped test fails the run, as in the test command.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-windows}
jobs=${BREVIX_JOBS:-$(nproc)}
qt=$(cat "$build/qt-prefix")
work=$(mktemp -d /tmp/brevix-wine.XXXXXX)
chmod 755 "$work"
source "$here/scripts/services.sh"
source "$here/scripts/wine-env.sh"
stop_wine() {
  wineserver -k 2>/dev/null || true
  stop_services
}
trap stop_wine EXIT
# A run that is stopped still stops its server, display and Wine.
trap 'exit 143' TERM INT
# Wine hands no variable whose name begins with QT_ to a Windows program: a Unix variable
# WINEQT_<name> reaches it as QT_<name>. Qt's hashing is seeded the same on every run.
export WINEQT_HASH_SEED=0

# The virtual display first: Wine's desktop process keeps the display the prefix started with.
start_xvfb "$work"
export DISPLAY=$BREVIX_TEST_DISPLAY
start_postgres "$work"
# Wine takes its code pages from the locale's name, and the encoding of Unix file names from the C
# library's locale: without a zh_TW.UTF-8 locale on the host, files with Chinese names could not be
# made. One of our own, compiled once from the host's locale sources, serves through LOCPATH.
locales=${BREVIX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brevix}/locale
if [ ! -f "$locales/zh_TW.UTF-8/LC_CTYPE" ]; then
  mkdir -p "$locales"
  localedef -i zh_TW -f UTF-8 "$locales/zh_TW.UTF-8"
fi
export LOCPATH=$locales
echo "== Wine prefix $work/wineprefix (zh-TW, code page 950)"
# On Windows the files a user makes in the profile (the temporary folder too) are the user's
# alone; under Wine the profile is a host folder and a file's access list comes from its mode
# bits, which the Wine server (it makes the files) takes from its umask: with the usual one every
# file would let everyone read it, and every password in a settings file would be warned of.
umask 077
wine_env "$work/wineprefix" "$qt"
wineserver -p >/dev/null 2>&1
# The prefix's own services (services.exe and those it starts: winedevice, plugplay, svchost,
# rpcss) outlive the program that starts them and keep its standard streams: they are started
# here, by a program whose streams lead nowhere, not by the first test. (Each test's streams go
# through a file for the same reason: scripts/wine-run.sh.)
wine cmd.exe /c exit </dev/null >/dev/null 2>&1
# The offscreen platform on Windows draws with Qt's own FreeType and the fonts of one folder: the
# Ming face and DejaVu from the host. Without them it has no font at all and draws every character
# as a box one em wide.
mkdir -p "$work/fonts"
ln -s /usr/share/fonts/truetype/arphic/uming.ttc /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf \
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf "$work/fonts/"
export WINEQT_QPA_PLATFORM=offscreen WINEQT_QPA_FONTDIR
WINEQT_QPA_FONTDIR=$(winepath_of "$work/fonts")

echo "== the test programs under Wine"
(cd "$build" && ctest --output-on-failure -j "$jobs") | tee "$work/ctest.log"
if grep -q -e "The following tests did not run" -e "^\[  SKIPPED \]" "$work/ctest.log"; then
  echo "skipped tests above: a skipped test fails the test command"
  exit 1
fi

echo "== the window under Wine in the virtual display"
bash "$here/scripts/wine-window-test.sh" "$build" "$qt" "$work"
