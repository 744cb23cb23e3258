# Sourced: wine_env <prefix> <qt-prefix> sets up Wine for the programs of a Windows build: its own
# prefix (made on first use), no debug output, no prompts for Mono or Gecko, and the runtime DLLs
# of MinGW and Qt on the search path. The locale is zh-TW (ANSI code page 950, Big5), a Taiwanese
# workstation's; under Wine's default en-US (1252) Chinese texts of the files become "?".
wine_env() {
  local prefix=$1 qt=$2 gcc_dlls
  gcc_dlls=$(dirname "$(/usr/bin/x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
  export WINEPREFIX=$prefix
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
  export WINEPATH="$(winepath_of "$qt/bin");$(winepath_of "$gcc_dlls");$(winepath_of /usr/x86_64-w64-mingw32/lib)"
  { export LC_ALL=zh_TW.UTF-8; } 2>/dev/null   # Wine reads the name; the host needs no such locale
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wine wineboot --init >/dev/null 2>&1 || true
    wineserver -w
  fi
}

# The Windows form of a Linux path, through Wine's Z: drive.
winepath_of() { printf 'Z:%s' "${1//\//\\}"; }
