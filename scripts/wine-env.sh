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
  [ -f "$WINEPREFIX/system.reg" ] || new_wine_prefix "$WINEPREFIX"
}

# new_wine_prefix <prefix>: a fresh prefix, as `wineboot --init` makes it, copied from one booted
# before and kept in the cache of scripts/windows.sh (one for each Wine version, locale and
# architecture), which is made on first use: booting a prefix takes half a minute, a copy a second.
# The caller's WINEDLLOVERRIDES must keep Wine from installing Mono and Gecko, as wine_env's does.
new_wine_prefix() {
  local prefix=$1 cache key template
  cache=${BREVIX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brevix}
  key="$(wine --version)-${LC_ALL:-${LANG:-C}}-${WINEARCH:-win64}"
  template=$cache/wineprefix-${key//[^A-Za-z0-9._-]/_}
  if [ ! -f "$template/.complete" ]; then
    local booting=$template.booting.$$
    rm -rf "$booting"
    mkdir -p "$booting"
    WINEPREFIX=$booting wine wineboot --init >/dev/null 2>&1 || true
    WINEPREFIX=$booting wineserver -w
    [ -f "$booting/system.reg" ] || { echo "wineboot made no prefix in $booting" >&2; return 1; }
    touch "$booting/.complete"
    # Another run may have made it meanwhile: the first one stays.
    rm -rf "$template.old"
    [ -f "$template/.complete" ] || { [ ! -e "$template" ] || mv "$template" "$template.old"; mv -T "$booting" "$template"; }
    rm -rf "$booting" "$template.old"
  fi
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  cp -a "$template" "$prefix"
  rm -f "$prefix/.complete"
}

# The Windows form of a Linux path, through Wine's Z: drive.
winepath_of() { printf 'Z:%s' "${1//\//\\}"; }
