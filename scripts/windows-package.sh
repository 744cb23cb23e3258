#!/bin/bash
# Makes the two Windows deliverables from a Windows build of Brevix:
#   <out-dir>/brevix-<version>-win64.zip    the portable program folder
#   <out-dir>/brevix-<version>-setup.exe    the NSIS installer (Program Files, Start menu entry)
#
#   bash scripts/windows-package.sh <windows-build-dir> <qt-prefix> <out-dir>
#
# <windows-build-dir> is a MinGW build of this tree (src/brevix.exe; packaging/KVMSG.MDB, which
# the build makes by running brevix-sample.exe under Wine), <qt-prefix> the Qt for MinGW it was
# built against. The program folder holds brevix.exe, the Qt DLLs and plugins it loads, the
# MinGW runtime DLLs, Qt's Chinese translation, the message catalogue, a commented settings
# template in code page 950, qt.conf and the licence texts of what it ships. Every DLL import of
# every file in it is checked (scripts/windows-imports.sh): a missing DLL fails the packaging.
# Needs makensis (nsis), the MinGW binutils and iconv; prints the sizes of both files.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: windows-package.sh <windows-build-dir> <qt-prefix> <out-dir>}" && pwd)
qt=$(cd "${2:?usage: windows-package.sh <windows-build-dir> <qt-prefix> <out-dir>}" && pwd)
mkdir -p "${3:?usage: windows-package.sh <windows-build-dir> <qt-prefix> <out-dir>}"
out=$(cd "$3" && pwd)
source "$here/scripts/windows-imports.sh"
win=$here/packaging/windows

version=$(sed -n 's/^project(Brevix VERSION \([0-9][0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
[ -n "$version" ] || { echo "windows-package: no version in $here/CMakeLists.txt" >&2; exit 1; }
name=brevix-$version-win64
stage=$out/$name
zip=$out/$name.zip
setup=$out/brevix-$version-setup.exe

fail() { echo "windows-package: $*" >&2; exit 1; }
need() { [ -f "$1" ] || fail "missing $1${2:+ ($2)}"; }

exe=$build/src/brevix.exe
need "$exe" "build the brevix target first"
catalogue=$build/packaging/KVMSG.MDB
need "$catalogue" "the build's brevix-installables target makes it, running brevix-sample.exe under Wine"
translation=/usr/share/qt6/translations/qtbase_zh_TW.qm
[ -f "$qt/translations/qtbase_zh_TW.qm" ] && translation=$qt/translations/qtbase_zh_TW.qm
need "$translation" "package qt6-translations-l10n"
# makensis (nsis) runs on Linux; zip writes the portable folder without owners or time zones.
if ! command -v makensis >/dev/null || ! command -v zip >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends nsis zip >/dev/null
fi

# The commit's time, for the time stamps that strip writes into PE headers and for the zip.
SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct 2>/dev/null || echo 0)
export SOURCE_DATE_EPOCH

rm -rf "$stage" "$zip" "$setup"
mkdir -p "$stage"

# The executable without its debugging sections (the build keeps them for its own use).
x86_64-w64-mingw32-strip -o "$stage/brevix.exe" "$exe"

# The plugins Qt loads by name at run time, which no import table shows: the Windows platform,
# its native style, the ODBC driver of Qt SQL. Qt finds them, and its translations, through
# qt.conf: the program folder is Qt's prefix.
for plugin in platforms/qwindows.dll styles/qwindowsvistastyle.dll sqldrivers/qsqlodbc.dll; do
  need "$qt/plugins/$plugin"
  mkdir -p "$stage/plugins/$(dirname "$plugin")"
  x86_64-w64-mingw32-strip -o "$stage/plugins/$plugin" "$qt/plugins/$plugin"
done
mkdir -p "$stage/translations"
cp "$translation" "$stage/translations/"
printf '[Paths]\r\nPrefix=.\r\n' >"$stage/qt.conf"

# The DLLs beside the executable: whatever the executable and the plugins import, and what those
# import in turn, taken from Qt's bin folder and the MinGW runtime; Windows' own DLLs stay out.
runtime_dirs=("$qt/bin")
for dll in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  found=$(x86_64-w64-mingw32-g++-posix -print-file-name="$dll")
  [ -f "$found" ] || fail "the MinGW runtime has no $dll"
  runtime_dirs+=("$(cd "$(dirname "$found")" && pwd)")
done
pending=("$stage/brevix.exe" "$stage"/plugins/*/*.dll)
while [ "${#pending[@]}" -gt 0 ]; do
  pe=${pending[0]}
  pending=("${pending[@]:1}")
  while IFS= read -r import; do
    [ -n "$import" ] || continue
    windows_system_dll "$import" && continue
    [ -n "$(find "$stage" -maxdepth 1 -iname "$import" -print -quit)" ] && continue
    for dir in "${runtime_dirs[@]}"; do
      source_dll=$(find "$dir" -maxdepth 1 -iname "$import" -print -quit)
      if [ -n "$source_dll" ]; then
        x86_64-w64-mingw32-strip -o "$stage/$(basename "$source_dll")" "$source_dll"
        pending+=("$stage/$(basename "$source_dll")")
        break
      fi
    done
  done < <(pe_imports "$pe")
done
bash "$here/scripts/windows-imports.sh" "$stage" || fail "a DLL import is not satisfied (above)"

cp "$catalogue" "$stage/KVMSG.MDB"
# The settings template in code page 950 with Windows line ends; iconv fails on a character that
# Big5 lacks, rather than letting it become "?".
sed 's/$/\r/' "$win/brevix.ini" | iconv -f UTF-8 -t CP950 >"$stage/brevix.ini"

# Licence texts of what the folder ships; Brevix itself has none (see licenses/README.txt).
lic=$stage/licenses
mkdir -p "$lic"
crlf() { sed 's/\r$//; s/$/\r/' "$1" >"$2"; }
crlf "$win/licenses/README.txt" "$lic/README.txt"
crlf "$win/licenses/Qt-SOURCE.txt" "$lic/Qt-SOURCE.txt"
for pair in "/usr/share/common-licenses/LGPL-3:LGPL-3.txt" "/usr/share/common-licenses/GPL-3:GPL-3.txt" \
            "/usr/share/doc/libqt6core6/copyright:Qt-copyright.txt" \
            "/usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright:MinGW-gcc-runtime-copyright.txt" \
            "/usr/share/doc/mingw-w64-x86-64-dev/copyright:MinGW-w64-copyright.txt" \
            "/usr/share/doc/libsqlite3-0/copyright:SQLite-copyright.txt"; do
  need "${pair%%:*}"
  crlf "${pair%%:*}" "$lic/${pair##*:}"
done

# Every file gets the commit's time, so that the zip of a commit is the same bytes on every run.
find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
(cd "$out" && find "$name" -type f | LC_ALL=C sort >"$out/$name.files" &&
 TZ=UTC zip -X -D -q -9 "$zip" -@ <"$out/$name.files")

# The installer: the same folder, less the settings template under the name the program reads
# (an installed program keeps its settings in %APPDATA%\brevix), with the explicit list of files
# the uninstaller removes.
nsis=$out/nsis
rm -rf "$nsis"; mkdir -p "$nsis"
{
  while IFS= read -r file; do
    rel=${file#"$name"/}
    [ "$rel" = brevix.ini ] && continue
    dir=$(dirname "$rel")
    [ "$dir" = . ] && echo "SetOutPath \"\$INSTDIR\"" || echo "SetOutPath \"\$INSTDIR\\${dir//\//\\}\""
    echo "File \"/oname=$(basename "$rel")\" \"$stage/$rel\""
  done <"$out/$name.files"
  echo "SetOutPath \"\$INSTDIR\""
} >"$nsis/install-files.nsh"
{
  while IFS= read -r file; do
    rel=${file#"$name"/}
    [ "$rel" = brevix.ini ] && continue
    echo "Delete \"\$INSTDIR\\${rel//\//\\}\""
  done <"$out/$name.files"
  # Folders deepest first; RMDir without /r leaves a folder that still holds a file of the user's.
  (cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort -r) | while IFS= read -r dir; do
    echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
  done
} >"$nsis/uninstall-files.nsh"
size_kb=$(du -sk --apparent-size "$stage" | cut -f1)
makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" "-DOUTFILE=$setup" "-DSTAGE=$stage" "-DFILES=$nsis" \
  "-DICON=$win/brevix.ico" "-DESTIMATED_SIZE_KB=$size_kb" "$win/brevix.nsi"

echo "windows-package: $zip ($(stat -c %s "$zip") bytes)"
echo "windows-package: $setup ($(stat -c %s "$setup") bytes)"
