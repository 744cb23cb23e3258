#!/usr/bin/env bash
# Cross-builds Brevix for 64-bit Windows on Debian 12 (as root): Debian's MinGW-w64 compiler
# (posix thread model), Qt 6 for MinGW, SQLite and GoogleTest for MinGW, then Brevix and its test
# programs into build-windows/ with warnings as errors; at the end the shipping script
# (scripts/windows-package.sh) makes the zip and the installer when it is there.
#
#   bash scripts/windows.sh                # everything
#   bash scripts/windows.sh --no-package   # the build alone
#   bash scripts/windows.sh --packages     # only install the Debian packages it and its tests need
#
# Qt for MinGW comes, in this order of preference, from
#   1. ../shared/toolchains/qt6-mingw-<version>.tar.xz beside the checkout (or in
#      $BREVIX_WINDOWS_TOOLCHAINS), when its sha256 is the one below: unpacked once into the cache;
#   2. the cache, when an earlier run unpacked that same tarball there (a checkout without
#      ../shared finds it too) or built the same Qt (same version, compiler and options);
#   3. Debian's own qt6-base source package, built into the cache (about an hour of processor
#      time: 35 minutes on two quiet cores).
# The cache lives in ${BREVIX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-~/.cache}/brevix}: qt6-mingw-<version>-
# <compiler>-<options hash>/ (or -prebuilt-<sha>/ for the tarball), sqlite-<version>-<compiler>/,
# googletest-<version>-<compiler>/, src/ (the source packages). Each entry is used only when its
# key matches; `rm -rf ~/.cache/brevix` clears it all, removing one folder rebuilds that part.
# Source packages are fetched with a deb-src entry of this script's own, added for the fetch only.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
package=1
packages_only=
for arg in "$@"; do
  case $arg in
    --no-package) package= ;;
    --packages) packages_only=1 ;;
    *) echo "usage: bash scripts/windows.sh [--no-package | --packages]" >&2; exit 2 ;;
  esac
done
build=${BREVIX_WINDOWS_BUILD:-$here/build-windows}
cache=${BREVIX_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brevix}
jobs=${BREVIX_JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32
toolchain=$here/cmake/mingw-w64-x86_64.cmake
qt_version=6.4.2
# BREVIX_WINDOWS_TOOLCHAINS names another folder of prebuilt toolchains.
qt_tarball=${BREVIX_WINDOWS_TOOLCHAINS:-$here/../shared/toolchains}/qt6-mingw-$qt_version.tar.xz
qt_tarball_sha256=caa9320023b074851c8a864e8a8aefa9d9c4d2962f8790560a4cf4e0047a2fde
started=$SECONDS
step() { echo "== windows: $* ($(( SECONDS - started )) s)"; }
mkdir -p "$cache"

step "packages"
# The cross-build, the zip and the installer, and what their checks under Wine use (the test
# services, the virtual display and the tools that work the window in it; locales gives the
# zh_TW locale source the Wine runs compile their host locale from).
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  mingw-w64-tools wine wine64 libwine nsis zip unzip
  build-essential cmake ninja-build ccache tcl xz-utils dpkg-dev debian-archive-keyring
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n googletest libsqlite3-dev sqlite3
  postgresql unixodbc odbc-postgresql xvfb xauth xdotool x11-utils imagemagick
  fonts-arphic-uming fonts-dejavu-core locales
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}"
  apt-get update -qq -o DPkg::Lock::Timeout=600
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends "${missing[@]}"
fi
[ -z "$packages_only" ] || { step "done"; exit 0; }
cxx=/usr/bin/$triplet-g++-posix
compiler="gcc$($cxx -dumpfullversion)"

# Source packages from Debian, into $cache/src/<name>-<version>/, through a deb-src list of our own
# that is there only for the fetch.
source_list=/etc/apt/sources.list.d/brevix-windows-deb-src.sources
remove_source_list() { rm -f "$source_list"; }
fetch_source() {
  local name=$1 folder=$2
  [ -d "$cache/src/$folder" ] && return 0
  mkdir -p "$cache/src"
  if [ ! -f "$source_list" ]; then
    trap remove_source_list EXIT
    # The machine's own Debian mirror, the one its binary packages come from.
    local uri
    uri=$(grep -h -m1 -E '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | awk '{print $2}' || true)
    [ -n "$uri" ] || uri=$(grep -h -m1 -E '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}' || true)
    [ -n "$uri" ] || { echo "no Debian mirror in the apt sources" >&2; exit 1; }
    cat >"$source_list" <<EOF
Types: deb-src
URIs: $uri
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
    apt-get update -qq -o DPkg::Lock::Timeout=600
  fi
  (cd "$cache/src" && apt-get source -qq "$name" >/dev/null)
  [ -d "$cache/src/$folder" ] || { echo "apt-get source $name gave no $folder" >&2; exit 1; }
}

# ---------------------------------------------------------------- Qt for MinGW
# The options of a Qt built here; their hash (with the patch's) is part of the cache key.
qt_options=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF -DQT_BUILD_TOOLS_WHEN_CROSSCOMPILING=OFF
  -DFEATURE_pkg_config=OFF
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_opengl_desktop=OFF -DFEATURE_opengl_dynamic=OFF
  -DFEATURE_dynamicgl=OFF -DFEATURE_opengles2=OFF -DFEATURE_egl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_direct2d=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
  -DFEATURE_androiddeployqt=OFF
  -DFEATURE_icu=OFF -DFEATURE_zstd=OFF -DFEATURE_brotli=OFF -DFEATURE_libproxy=OFF
  -DFEATURE_ssl=OFF -DFEATURE_openssl=OFF -DFEATURE_schannel=OFF -DFEATURE_gssapi=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_libb2=OFF -DFEATURE_system_textmarkdownreader=OFF
  -DFEATURE_freetype=ON -DFEATURE_fontconfig=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
  -DFEATURE_sql=ON -DFEATURE_sql_odbc=ON -DFEATURE_sql_sqlite=OFF -DFEATURE_sql_psql=OFF
  -DFEATURE_sql_mysql=OFF -DFEATURE_sql_ibase=OFF -DFEATURE_sql_oci=OFF -DFEATURE_sql_db2=OFF
  -DFEATURE_testlib=ON -DFEATURE_network=ON -DFEATURE_widgets=ON -DFEATURE_gui=ON
)
qt_patch=$here/cmake/qt-directwrite3-without-direct2d.patch

step "Qt $qt_version for MinGW"
qt=
if [ -f "$qt_tarball" ]; then
  sum=$(sha256sum "$qt_tarball" | cut -d' ' -f1)
  if [ "$sum" = "$qt_tarball_sha256" ]; then
    qt=$cache/qt6-mingw-$qt_version-prebuilt-${sum:0:12}
    if [ ! -f "$qt/.complete" ]; then
      rm -rf "$qt" "$qt.tmp"
      mkdir -p "$qt.tmp"
      tar -C "$qt.tmp" -xJf "$qt_tarball"
      mv "$qt.tmp/qt6-mingw" "$qt"
      rm -rf "$qt.tmp"
      touch "$qt/.complete"
    fi
    echo "Qt from $qt_tarball (sha256 matches), unpacked in $qt"
  else
    echo "$qt_tarball: sha256 $sum is not the expected one; Qt is built from source"
  fi
elif [ -f "$cache/qt6-mingw-$qt_version-prebuilt-${qt_tarball_sha256:0:12}/.complete" ]; then
  qt=$cache/qt6-mingw-$qt_version-prebuilt-${qt_tarball_sha256:0:12}
  echo "Qt unpacked earlier from the prebuilt tarball (sha256 ${qt_tarball_sha256:0:12}...) in $qt"
fi
if [ -z "$qt" ]; then
  key=$(printf '%s\n' "${qt_options[@]}" | cat - "$qt_patch" | sha256sum | cut -c1-12)
  qt=$cache/qt6-mingw-$qt_version-$compiler-$key
  if [ ! -f "$qt/.complete" ]; then
    src_version=$(dpkg-query -W -f='${Version}' qt6-base-dev | sed 's/-[^-]*$//; s/+dfsg//')
    [ "$src_version" = "$qt_version" ] || { echo "the host's Qt is $src_version, not $qt_version" >&2; exit 1; }
    fetch_source qt6-base "qt6-base-$qt_version+dfsg"
    qtsrc=$cache/src/qt6-base-$qt_version+dfsg
    # Qt 6.4's Windows plugin uses the DirectWrite font database whenever DirectWrite 3 is found,
    # but QtGui compiles it only with Direct2D, which is off here.
    if ! grep -q "QT_CONFIG(directwrite3) && QT_CONFIG(direct2d)" "$qtsrc/src/plugins/platforms/windows/qwindowsintegration.cpp"; then
      patch -d "$qtsrc" -p1 <"$qt_patch"
    fi
    echo "building Qt from $qtsrc into $qt (about an hour of processor time)"
    rm -rf "$qt" "$cache/build-qt"
    cmake -G Ninja -S "$qtsrc" -B "$cache/build-qt" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
      -DCMAKE_INSTALL_PREFIX="$qt" -DCMAKE_STAGING_PREFIX="$qt" "${qt_options[@]}" >"$cache/qt-configure.log"
    nice -n 10 ninja -C "$cache/build-qt" -j "$jobs" >"$cache/qt-build.log"
    ninja -C "$cache/build-qt" install >>"$cache/qt-build.log"
    rm -rf "$cache/build-qt"
    touch "$qt/.complete"
  fi
fi
# Qt's own texts in Chinese, for the program folder.
mkdir -p "$qt/translations"
cp -f /usr/share/qt6/translations/qtbase_zh_TW.qm "$qt/translations/"

# ---------------------------------------------------------------- SQLite and GoogleTest
sqlite_version=$(dpkg-query -W -f='${Version}' libsqlite3-dev 2>/dev/null | sed 's/-[^-]*$//')
sqlite_version=${sqlite_version:-3.40.1}
sqlite=$cache/sqlite-$sqlite_version-$compiler
step "SQLite $sqlite_version for MinGW"
if [ ! -f "$sqlite/.complete" ]; then
  fetch_source sqlite3 "sqlite3-$sqlite_version"
  rm -rf "$sqlite" "$cache/build-sqlite"
  mkdir -p "$sqlite/include" "$sqlite/lib" "$cache/build-sqlite"
  # The amalgamation (one sqlite3.c), made by SQLite's own build with the host's tools.
  (cd "$cache/build-sqlite" && "$cache/src/sqlite3-$sqlite_version/configure" -q >/dev/null \
    && make -j "$jobs" sqlite3.c sqlite3.h >/dev/null)
  /usr/bin/$triplet-gcc-posix -O2 -fno-strict-aliasing -DSQLITE_THREADSAFE=1 -DSQLITE_SECURE_DELETE \
    -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_ENABLE_DBSTAT_VTAB \
    -c "$cache/build-sqlite/sqlite3.c" -o "$cache/build-sqlite/sqlite3.o"
  /usr/bin/$triplet-ar rcs "$sqlite/lib/libsqlite3.a" "$cache/build-sqlite/sqlite3.o"
  cp "$cache/build-sqlite/sqlite3.h" "$sqlite/include/"
  rm -rf "$cache/build-sqlite"
  touch "$sqlite/.complete"
fi
gtest_version=$(dpkg-query -W -f='${Version}' googletest | sed 's/-[^-]*$//')
gtest=$cache/googletest-$gtest_version-$compiler
step "GoogleTest $gtest_version for MinGW"
if [ ! -f "$gtest/.complete" ]; then
  rm -rf "$gtest" "$cache/build-gtest"
  cmake -G Ninja -S /usr/src/googletest -B "$cache/build-gtest" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest" -DBUILD_GMOCK=OFF >/dev/null
  ninja -C "$cache/build-gtest" -j "$jobs" install >/dev/null
  rm -rf "$cache/build-gtest"
  touch "$gtest/.complete"
fi

# ---------------------------------------------------------------- Brevix
# The build runs its own programs under Wine (the sample tool writes the message catalogue): a
# Wine prefix of the build's own, quiet, with the runtime DLLs on its path.
source "$here/scripts/wine-env.sh"
wine_env "$build/wineprefix" "$qt"

step "Brevix for Windows ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_FIND_ROOT_PATH="$qt;$sqlite;$gtest" -DCMAKE_PREFIX_PATH="$qt;$sqlite;$gtest" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DBREVIX_WERROR=ON -DBREVIX_BENCH=OFF -DBREVIX_PCH=ON >/dev/null
cmake --build "$build" -j "$jobs"
echo "$qt" >"$build/qt-prefix"
step "built"

if [ -n "$package" ]; then
  if [ -f "$here/scripts/windows-package.sh" ]; then
    step "zip and installer"
    bash "$here/scripts/windows-package.sh" "$build" "$qt" "$build"
  else
    echo "no scripts/windows-package.sh: no zip and installer"
  fi
fi
step "done"
