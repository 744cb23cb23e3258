#!/bin/bash
# Checks the two Windows deliverables that scripts/windows-package.sh left in <out-dir>, under
# Wine in a fresh prefix of its own:
#   the installer  installed silently (/S): brevix.exe and every file of the program folder in
#                  Program Files, the Start menu entry, the key in the list of installed programs
#                  with the version; the installed brevix.exe starts (--version) and every DLL it
#                  imports is there; the uninstaller (/S) removes all of that and leaves the
#                  settings (%ProgramData%\brevix, %APPDATA%\brevix) and what the program wrote
#                  for the user (%LOCALAPPDATA%\brevix);
#   the zip        unpacked into a fresh folder: every DLL import satisfied, the exe's version
#                  resource, Qt's translation, the settings template in code page 950, the
#                  licence texts; brevix.exe starts from there with nothing else on Wine's path.
# Each step waits for Wine's processes to end (wineserver -w), not for a time.
#
#   bash scripts/windows-package-test.sh <out-dir>
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=$(cd "${1:?usage: windows-package-test.sh <out-dir>}" && pwd)
version=$(sed -n 's/^project(Brevix VERSION \([0-9][0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
zip=$out/brevix-$version-win64.zip
setup=$out/brevix-$version-setup.exe
start_menu_name="Brevix 帳單修改.lnk"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brevix'

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
check() {  # check <description> <command...>
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
[ -f "$zip" ] || { echo "FAIL: no $zip" >&2; exit 1; }
[ -f "$setup" ] || { echo "FAIL: no $setup" >&2; exit 1; }

work=$(mktemp -d /tmp/brevix-package-test.XXXXXX)
# A prefix of our own, 64-bit; no menu entries on this machine for the Start menu entry, no
# Mono or Gecko downloads; no display needed. The prefix is a copy of a freshly booted one
# (scripts/wine-env.sh).
export WINEPREFIX=$work/prefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=;mshtml="
export WINEPATH=
unset DISPLAY
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

source "$here/scripts/wine-env.sh"
new_wine_prefix "$WINEPREFIX"
# Windows' own folders in this prefix, as Unix paths.
winfolder() { winepath -u "$(wine cmd /c "echo $1" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
programs=$(winfolder '%ProgramW6432%')
local_appdata=$(winfolder '%LOCALAPPDATA%')
appdata=$(winfolder '%APPDATA%')
program_data=$(winfolder '%ProgramData%')
start_menu=$program_data/Microsoft/Windows/Start\ Menu/Programs
wineserver -w
[ -d "$programs" ] && [ -n "$local_appdata" ] && [ -n "$appdata" ] || { echo "FAIL: no Windows folders in $WINEPREFIX" >&2; exit 1; }
instdir=$programs/Brevix

# The files of the program folder, as the zip lists them (without the top folder).
unzip -Z1 "$zip" | grep -v '/$' | sed 's|^[^/]*/||' | LC_ALL=C sort >"$work/zip-files"

uninstall_value() {  # the value's data in the 64-bit view of the registry, or nothing
  # Exported to a .reg file (UTF-16): the console's code page plays no part.
  local exported=$work/uninstall-key.reg
  rm -f "$exported"
  wine reg export "$uninstall_key" "$(winepath -w "$exported")" /reg:64 /y >/dev/null 2>&1 || return 0
  iconv -f UTF-16 -t UTF-8 "$exported" | tr -d '\r' |
    sed -n "s/^\"$1\"=//p" | sed 's/^"\(.*\)"$/\1/; s/\\\\/\\/g; s/\\"/"/g'
}
all_installed() {
  local file missing=0
  while IFS= read -r file; do
    [ "$file" = brevix.ini ] && continue   # the template is installed as brevix-template.ini
    [ -f "$instdir/$file" ] || { echo "  not installed: $file" >&2; missing=1; }
  done <"$work/zip-files"
  [ -f "$instdir/brevix-template.ini" ] && [ -f "$instdir/uninstall.exe" ] && [ "$missing" = 0 ]
}
starts_and_says_version() {  # starts_and_says_version <folder>
  local said
  said=$(cd "$1" && wine ./brevix.exe --version 2>/dev/null | tr -d '\r') || return 1
  wineserver -w
  echo "  brevix.exe --version: $said"
  [[ "$said" == *" $version" ]]
}

echo "== the installer, silently: $setup"
if wine "$setup" /S; then pass "setup.exe /S exits with 0"; else fail "setup.exe /S exits with 0"; fi
wineserver -w
check "brevix.exe in Program Files" test -f "$instdir/brevix.exe"
check "every file of the program folder installed, the template as brevix-template.ini" all_installed
check "no brevix.ini beside the installed exe (it would make the folder portable)" test ! -e "$instdir/brevix.ini"
check "every DLL the installed files import is there" bash "$here/scripts/windows-imports.sh" "$instdir"
check "the Start menu entry in Chinese" test -f "$start_menu/$start_menu_name"
check "the settings of every user from the template, in %ProgramData%\\brevix" \
  cmp -s "$program_data/brevix/brevix.ini" "$instdir/brevix-template.ini"
check "nothing in the user's own %APPDATA%\\brevix" test ! -e "$appdata/brevix"
shown_version=$(uninstall_value DisplayVersion)
check "installed programs list: DisplayVersion $version (got '$shown_version')" test "$shown_version" = "$version"
check "installed programs list: DisplayName" test "$(uninstall_value DisplayName)" = "Brevix 帳單修改"
check "installed programs list: QuietUninstallString with /S" \
  test "$(uninstall_value QuietUninstallString)" = "\"C:\\Program Files\\Brevix\\uninstall.exe\" /S"
check "installed programs list: DisplayIcon, UninstallString, EstimatedSize, Publisher" \
  test -n "$(uninstall_value DisplayIcon)" -a -n "$(uninstall_value UninstallString)" \
       -a -n "$(uninstall_value EstimatedSize)" -a -n "$(uninstall_value Publisher)"
check "the installed brevix.exe starts" starts_and_says_version "$instdir"

echo "== the uninstaller, silently"
# What the program wrote for its user: it must outlive the program.
mkdir -p "$local_appdata/brevix" "$appdata/brevix"
echo "a day's log" >"$local_appdata/brevix/brevix.LOG"
echo "[PARAM]" >"$appdata/brevix/brevix.ini"
# The uninstaller copies itself to the temp folder and runs from there; wineserver -w waits for
# that copy too.
if wine "$instdir/uninstall.exe" /S; then pass "uninstall.exe /S exits with 0"; else fail "uninstall.exe /S exits with 0"; fi
wineserver -w
check "the program folder removed" test ! -e "$instdir"
check "the Start menu entry removed" test ! -e "$start_menu/$start_menu_name"
check "the installed programs list entry removed" test -z "$(uninstall_value DisplayVersion)"
check "the user's logs in %LOCALAPPDATA%\\brevix kept" test -f "$local_appdata/brevix/brevix.LOG"
check "the user's settings in %APPDATA%\\brevix kept" test -f "$appdata/brevix/brevix.ini"
check "the settings of every user in %ProgramData%\\brevix kept" test -f "$program_data/brevix/brevix.ini"

echo "== the zip, unpacked into a fresh folder: $zip"
mkdir "$work/unzipped"
unzip -q "$zip" -d "$work/unzipped"
folder=$work/unzipped/brevix-$version-win64
check "one top folder brevix-$version-win64 with brevix.exe" test -f "$folder/brevix.exe"
check "every DLL the files import is in the folder" bash "$here/scripts/windows-imports.sh" "$folder"
check "Qt's Windows platform plugin, its ODBC driver and its Chinese translation" \
  test -f "$folder/plugins/platforms/qwindows.dll" -a -f "$folder/plugins/sqldrivers/qsqlodbc.dll" \
       -a -f "$folder/translations/qtbase_zh_TW.qm" -a -f "$folder/qt.conf"
check "the message catalogue" test -s "$folder/KVMSG.MDB"
ini_in_cp950() { iconv -f CP950 -t UTF-8 "$folder/brevix.ini" | grep -q '^; Brevix 設定檔' && grep -q $'^\\[PARAM\\]\r$' "$folder/brevix.ini"; }
check "brevix.ini: Big5 (code page 950) with Windows line ends, section [PARAM]" ini_in_cp950
check "the licence texts" test -s "$folder/licenses/LGPL-3.txt" -a -s "$folder/licenses/GPL-3.txt" \
  -a -s "$folder/licenses/Qt-SOURCE.txt" -a -s "$folder/licenses/MinGW-gcc-runtime-copyright.txt" \
  -a -s "$folder/licenses/MinGW-w64-copyright.txt" -a -s "$folder/licenses/SQLite-copyright.txt"
# The version resource holds "ProductVersion" and the version in UTF-16.
utf16() { printf '%s' "$1" | sed 's/./&\\x00/g'; }
check "brevix.exe carries its version resource ($version)" \
  env LC_ALL=C grep -qaP "$(utf16 ProductVersion)(\\x00\\x00){1,2}$(utf16 "$version")" "$folder/brevix.exe"
check "brevix.exe from the unpacked folder starts" starts_and_says_version "$folder"

if [ "$failures" -gt 0 ]; then
  echo "windows-package-test: $failures check(s) failed" >&2
  exit 1
fi
echo "windows-package-test: the installer and the zip of $version are sound"
