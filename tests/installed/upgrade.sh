#!/usr/bin/env bash
# Upgrades of the installed package with an administrator's edited /etc/brevix/brevix.ini, under a
# noninteractive apt with no input (as an unattended upgrade runs): each must end configured, with
# the edit kept, and without a question. Run by scripts/test.sh as root, with the package DEB just
# installed by apt (its first installation on the machine); WORK is a scratch folder. Ends with the
# package purged and checks that the purge took /etc/brevix with it.
#   1. DEB as installed: /etc/brevix/brevix.ini is the template, and no conffile of the package;
#   2. the edit, then an upgrade to a next version whose template changed;
#   3. from a version that still carried the template as the conffile /etc/brevix/brevix.ini
#      (as 1.1.0 did), edited, upgraded to DEB.
# The other versions are DEB repacked with dpkg-deb: the same program, another version number and
# another template (or the template as a conffile).
set -euo pipefail
deb=$1
work=$2
settings=/etc/brevix/brevix.ini
template=/usr/share/brevix/brevix.ini
edit='CustName=Upgrade test store'

fail() { echo "upgrade: $*" >&2; exit 1; }
apt_install() {
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$@" </dev/null >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; fail "apt-get install $* failed"; }
}
purge() {
  apt-get purge -y -qq -o DPkg::Lock::Timeout=600 brevix </dev/null >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; fail "apt-get purge brevix failed"; }
  [ ! -e /etc/brevix ] || fail "the purge left /etc/brevix: $(ls -A /etc/brevix)"
}
# The package is fully configured, at version $1, and the edit survived in place.
configured_with_edit() {
  local status version
  status=$(dpkg-query -W -f='${Status}' brevix)
  version=$(dpkg-query -W -f='${Version}' brevix)
  [ "$status" = "install ok installed" ] || fail "brevix is '$status' after the upgrade, not configured"
  [ "$version" = "$1" ] || fail "brevix is at $version, not $1"
  grep -qx "$edit" "$settings" || fail "the edit of $settings was lost: $(grep -n CustName "$settings")"
  ! compgen -G "/etc/brevix/*.dpkg-*" >/dev/null || fail "dpkg left $(ls /etc/brevix/*.dpkg-*)"
  echo "upgraded to $version: configured, $settings kept with its edit"
}
# DEB repacked as version $2 into $1; $3 changes its unpacked tree (the working folder).
repack() {
  local out=$1 version=$2 change=$3 tree
  tree=$(mktemp -d "$work/tree.XXXXXX")
  dpkg-deb -R "$deb" "$tree"
  sed -i "s/^Version: .*/Version: $version/" "$tree/DEBIAN/control"
  (cd "$tree" && eval "$change")
  (cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 md5sum >DEBIAN/md5sums)
  dpkg-deb --root-owner-group -Zxz -b "$tree" "$out" >/dev/null
  rm -rf "$tree"
}

mkdir -p "$work"
version=$(dpkg-deb -f "$deb" Version)

echo "-- the first installation"
[ "$(dpkg-query -W -f='${Version}' brevix)" = "$version" ] || fail "brevix $version is not the installed package"
[ -z "$(dpkg-query -W -f='${Conffiles}' brevix)" ] || fail "the package has conffiles: $(dpkg-query -W -f='${Conffiles}' brevix)"
cmp "$template" "$settings" || fail "$settings is not the template"
[ "$(stat -c '%a %U' "$settings")" = "644 root" ] || fail "$settings is $(stat -c '%a %U' "$settings")"

echo "-- an edited $settings, upgraded to a next version with another template"
sed -i "s/^;CustName=\$/$edit/" "$settings"
grep -qx "$edit" "$settings" || fail "the template has no line ;CustName= to edit"
next="$version+next"
repack "$work/next.deb" "$next" "echo '; A line of the next version.' >>.$template"
apt_install "$work/next.deb"
configured_with_edit "$next"
grep -qx '; A line of the next version.' "$template" || fail "the next version's template was not installed"
purge

echo "-- from a version with the template as the conffile $settings, edited, upgraded to $version"
older="$version~conffile"
repack "$work/older.deb" "$older" \
  "rm DEBIAN/postinst DEBIAN/postrm; mkdir -p etc/brevix; cp .$template etc/brevix/brevix.ini; echo $settings >DEBIAN/conffiles"
apt_install "$work/older.deb"
[ "$(dpkg-query -W -f='${Conffiles}' brevix | awk '{print $1}')" = "$settings" ] || fail "the older version has no conffile $settings"
sed -i "s/^;CustName=\$/$edit/" "$settings"
apt_install "$deb"
configured_with_edit "$version"
purge
echo "upgrades: every one configured without a question, the edit kept; purges left no /etc/brevix"
