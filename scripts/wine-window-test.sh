#!/usr/bin/env bash
# The real window of the Windows build under Wine, in a virtual display, on a SQLite store: a
# portable program folder (brevix.exe with Qt's DLLs and plugins, Qt's zh_TW translation, a
# sample store for today, its settings and message catalogue), then as a user: the window comes
# up and lists the day's bills, a bill is deleted after the question is answered 是 (Return on the
# default button), and Alt+Z ends the program after its question. The outcome is read from the
# store with sqlite3: the bill gone, its Chinese audit record written.
# Sourced environment: WINEPREFIX and the rest of wine_env (scripts/wine-env.sh), DISPLAY of the
# virtual display.
#
#   bash scripts/wine-window-test.sh <build-windows> <qt-prefix> <work folder>
set -euo pipefail
build=$1 qt=$2 work=$3
app=$work/window
shots=$work/shots
mkdir -p "$app/plugins/platforms" "$app/plugins/styles" "$app/plugins/sqldrivers" "$app/translations" "$shots"
cp "$build/src/brevix.exe" "$app/"
cp "$qt"/bin/Qt6{Core,Gui,Widgets,Sql,Network}.dll "$app/"
gcc_dlls=$(dirname "$(/usr/bin/x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
cp "$gcc_dlls/libstdc++-6.dll" "$gcc_dlls/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll "$app/"
cp "$qt/plugins/platforms/qwindows.dll" "$app/plugins/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$app/plugins/styles/"
cp "$qt/plugins/sqldrivers/qsqlodbc.dll" "$app/plugins/sqldrivers/"
cp "$qt/translations/qtbase_zh_TW.qm" "$app/translations/"
printf '[Paths]\nPrefix=.\n' >"$app/qt.conf"

fail() {
  echo "wine window test: $*"
  import -window root "$shots/failure.png" 2>/dev/null && echo "screen: $shots/failure.png"
  exit 1
}
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# The sample program folder: store.db for today, brevix.ini, KVMSG.MDB.
wine "$build/sample/brevix-sample.exe" --folder "$(winpath "$app")" --bills 12 >"$work/sample.log" 2>&1 \
  || { cat "$work/sample.log"; fail "the sample tool failed"; }
store=$app/store.db
[ -f "$store" ] || fail "no store.db"
before=$(sqlite3 "$store" "SELECT COUNT(*) FROM OCHECK")
[ "$before" -gt 0 ] || fail "the sample store has no bills"

# The program alone: no WINEPATH, the folder is self-contained.
(cd "$app" && WINEPATH= exec wine brevix.exe >"$work/brevix.log" 2>&1) &
program=$!
window=
for _ in $(seq 1 240); do
  window=$(xdotool search --name '^fmBrevix$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$program" 2>/dev/null || fail "the program ended before its window came up"
  sleep 0.5
done
[ -n "$window" ] || fail "no window fmBrevix"

# The page's place on the screen: the operation-date box is the one light yellow (255,255,192)
# area; the controls lie at fixed places (twips, 15 to a pixel) from the page's corner.
page=
for _ in $(seq 1 60); do
  import -window root "$shots/bills.png"
  box=$(convert "$shots/bills.png" -fill black +opaque 'rgb(255,255,192)' -format '%@' info: 2>/dev/null || true)
  if [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 20 ]; then
    cx=$(( BASH_REMATCH[3] + BASH_REMATCH[1] / 2 )) cy=$(( BASH_REMATCH[4] + BASH_REMATCH[2] / 2 ))
    # kOPDate: 1440,210 1725x420 twips, its centre 2302,420 twips from the page's corner.
    page="$(( cx - 2302 / 15 )) $(( cy - 420 / 15 ))"
    break
  fi
  sleep 0.5
done
[ -n "$page" ] || fail "the bill page did not come up"
read -r px py <<<"$page"
click() { xdotool mousemove "$(( px + $1 / 15 ))" "$(( py + $2 / 15 ))" click 1; sleep 0.3; }

# The answer to the program's question box (title Mendora): its default button, 是, by Return.
answer() {
  local box=
  for _ in $(seq 1 60); do
    box=$(xdotool search --name '^Mendora$' 2>/dev/null | head -n 1 || true)
    [ -n "$box" ] && break
    sleep 0.5
  done
  [ -n "$box" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove "$(( X + WIDTH / 2 ))" "$(( Y + 8 ))"
  xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
  sleep 0.3
  xdotool key Return
  for _ in $(seq 1 60); do
    xdotool search --name '^Mendora$' >/dev/null 2>&1 || return 0
    sleep 0.5
  done
  return 1
}

# The first bill of the list: a click into the list (kBillGrid 225,840 + 1500,900), Ctrl+Home,
# then the delete button (kDeleteButton 7455,960 1635x720).
click 1725 1740
xdotool key ctrl+Home
sleep 0.3
click 8272 1320
answer || fail "no question before the deletion"
deleted=
for _ in $(seq 1 60); do
  deleted=$(sqlite3 "$store" "SELECT LogMsg FROM xxAPLOG WHERE ActionID = '帳單刪除'" 2>/dev/null || true)
  [ -n "$deleted" ] && break
  sleep 0.5
done
[ -n "$deleted" ] || fail "no deletion in the audit table xxAPLOG"
after=$(sqlite3 "$store" "SELECT COUNT(*) FROM OCHECK")
[ "$after" -eq $(( before - 1 )) ] || fail "bills before $before, after $after"
[[ $deleted == 單號:* ]] || fail "the audit record reads '$deleted'"
bill=${deleted#單號:}
[ "$(sqlite3 "$store" "SELECT COUNT(*) FROM OCHECK WHERE CheckNo = '$bill'")" -eq 0 ] || fail "bill $bill is still there"
echo "deleted bill $bill after 是 (audit record: $deleted)"
import -window root "$shots/after-delete.png"

# Alt+Z asks, 是 ends the program with exit status 0.
click 1725 1740
xdotool key alt+z
answer || fail "no exit question"
status=0
for _ in $(seq 1 60); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.5
done
if kill -0 "$program" 2>/dev/null; then kill "$program"; fail "the program kept running"; fi
wait "$program" || status=$?
[ "$status" -eq 0 ] || fail "exit status $status"
echo "the window under Wine: bills listed, one deleted after 是, ended through its question"
