#!/bin/bash
# Checks a Windows program folder: every DLL that its executables and DLLs (plugins in subfolders
# included) import must lie in the folder itself, beside brevix.exe, or be one of Windows' own
# DLLs (System32 of every 64-bit Windows 10 and later). Prints each import that neither satisfies
# and fails; prints nothing and succeeds otherwise.
#
#   bash scripts/windows-imports.sh <program-folder>
#
# Sourced, it only defines pe_imports and windows_system_dll for scripts/windows-package.sh.
set -euo pipefail

# The DLL names a PE file imports, one a line, as the file spells them.
pe_imports()
{
  x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r'
}

# True when name (any case) is a DLL that Windows itself provides. The list holds what Qt's
# Windows build, the MinGW runtime and the program import; a new import outside it fails the
# check until someone has looked at where it comes from.
windows_system_dll()
{
  case "${1,,}" in
    advapi32.dll | authz.dll | bcrypt.dll | comctl32.dll | comdlg32.dll | crypt32.dll | d3d9.dll | \
    d3d11.dll | d3d12.dll | dnsapi.dll | dwmapi.dll | dwrite.dll | dxgi.dll | gdi32.dll | imm32.dll | \
    iphlpapi.dll | kernel32.dll | mpr.dll | msvcrt.dll | ncrypt.dll | netapi32.dll | ntdll.dll | \
    odbc32.dll | ole32.dll | oleaut32.dll | rpcrt4.dll | secur32.dll | setupapi.dll | shcore.dll | \
    shell32.dll | shlwapi.dll | user32.dll | userenv.dll | uxtheme.dll | version.dll | winhttp.dll | \
    winmm.dll | ws2_32.dll | wtsapi32.dll | api-ms-win-*.dll)
      return 0 ;;
  esac
  return 1
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  folder=${1:?usage: windows-imports.sh <program-folder>}
  [ -f "$folder/brevix.exe" ] || { echo "windows-imports: no brevix.exe in $folder" >&2; exit 1; }
  # The DLLs at the top of the folder, by lower-case name: where Windows' loader finds them.
  declare -A present=()
  while IFS= read -r -d '' dll; do
    name=$(basename "$dll")
    present[${name,,}]=1
  done < <(find "$folder" -maxdepth 1 -type f -iname '*.dll' -print0)
  missing=0
  while IFS= read -r -d '' pe; do
    while IFS= read -r import; do
      [ -n "$import" ] || continue
      if [ -z "${present[${import,,}]:-}" ] && ! windows_system_dll "$import"; then
        echo "windows-imports: ${pe#"$folder"/} imports $import, which is neither in $folder nor part of Windows" >&2
        missing=1
      fi
    done < <(pe_imports "$pe")
  done < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | sort -z)
  exit "$missing"
fi
