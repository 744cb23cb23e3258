#!/usr/bin/env bash
# Builds the Debian package of Brevix (CPack's DEB generator) in build-package/ and prints its
# path, build-package/brevix_<version>_amd64.deb, as the last line. Installs what is missing
# first. Built with Debian's hardening flags; installed under /usr, settings template in /etc.
#   apt install ./build-package/brevix_<version>_amd64.deb
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
tree=${BREVIX_PACKAGE_BUILD:-$here/build-package}
jobs=${BREVIX_JOBS:-$(nproc)}

bash scripts/setup.sh >&2

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
# Two builds of one commit give the same bytes: every date in the package is the commit's time
# (the tar members', the changelog's, the manual page's, the resources Qt's rcc builds in), the
# compiler writes the source folder's path as "." (dpkg-buildflags' -ffile-prefix-map), gzip writes
# no time stamp.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$here" log -1 --format=%ct 2>/dev/null || echo 1797153925)
fi
export SOURCE_DATE_EPOCH
export QT_RCC_SOURCE_DATE_OVERRIDE=$SOURCE_DATE_EPOCH
# No debug information (-g0): CPack strips it anyway, and the linker's build ID, a hash taken before
# the strip, would otherwise depend on the folder the package was built in.
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS) -DNDEBUG -g0"
ldflags=$(dpkg-buildflags --get LDFLAGS)
echo "== configure ($tree)" >&2
cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_TESTING=OFF -DBREVIX_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >&2
echo "== build" >&2
cmake --build "$tree" -j "$jobs" >&2
echo "== package" >&2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$tree/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$tree/brevix_${version}_${arch}.deb"
rm -f "$deb"
(cd "$tree" && cpack -G DEB >&2)
[ -f "$deb" ] || { echo "package.sh: CPack made no $deb" >&2; exit 1; }
echo "$deb"
