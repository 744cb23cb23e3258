#!/usr/bin/env bash
# The real window of the Windows build under Wine, in a virtual display, on SQLite stores, as the
# two deliverables ship it: brevix.exe from the zip unpacked into a fresh folder (portable), and
# brevix.exe from the folder the installer put it in (setup.exe /S; settings in %APPDATA%). Each
# time as a user would: the window comes up listing the day's bills, the first bill is deleted
# after its question is answered 是 (Return on the default button), and Alt+Z ends the program
# after its question, with exit status 0.
#
# Everything is read from its effects: the store's rows and its audit table (sqlite3), the files
# the program writes, the windows on the X server by their titles (xdotool). Only the screen can
# tell in which language Qt's own buttons speak: the question box is also grabbed from the zip's
# folder with Qt's translation taken out; each real box must differ from that one and be nearer
# the other real box than it. Every wait is for a state, with a generous upper bound, never for a
# time.
#
# Environment: WINEPREFIX and the rest of wine_env (scripts/wine-env.sh), DISPLAY of the virtual
# display; scripts/windows-test.sh sets both. With BREVIX_SCREENSHOTS=<folder> the bill page of
# the zip's program is saved there as window-wine.png (the picture in docs/). The zip and the installer are those that
# scripts/windows.sh leaves in the build folder.
#
#   bash scripts/wine-window-test.sh <build-windows> <qt-prefix> <work folder>
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/wine-env.sh"
build=$(cd "$1" && pwd)
work=$3
base=$work/window
shots=$base/shots
rm -rf "$base"
mkdir -p "$shots"
version=$(sed -n 's/^project(Brevix VERSION \([0-9][0-9.]*\).*/\1/p' "$here/CMakeLists.txt")
zip=$build/brevix-$version-win64.zip
setup=$build/brevix-$version-setup.exe
# The program draws through Windows' own platform plugin, with Windows' fonts.
unset WINEQT_QPA_PLATFORM WINEQT_QPA_FONTDIR

program=
fail() {
  echo "wine window test: $*" >&2
  import -window root "$shots/failure.png" 2>/dev/null && echo "screen at the failure: $shots/failure.png" >&2
  if [ -n "$program" ] && kill -0 "$program" 2>/dev/null; then kill "$program" 2>/dev/null || true; fi
  exit 1
}
[ -f "$zip" ] || fail "no $zip (scripts/windows.sh makes it; --no-package does not)"
[ -f "$setup" ] || fail "no $setup (scripts/windows.sh makes it; --no-package does not)"

# wait_for <seconds> <command...>: until the command succeeds; fails after the bound.
wait_for() {
  local bound=$1 start=$SECONDS
  shift
  until "$@"; do
    [ $((SECONDS - start)) -lt "$bound" ] || return 1
    sleep 0.2
  done
}
# The visible window of that exact title, other than the main window; its X id.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | grep -vx "${2:-none}" | tail -n 1; }
has_window() { [ -n "$(window_named "$@")" ]; }
no_window() { [ -z "$(window_named "$@")" ]; }
focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# Gives the window the keyboard until it has it: without a window manager Wine hands the focus
# back to the screen's root when a box closes, also after a request made before it got there.
focus_held() { focused "$1" || { xdotool windowfocus "$1" 2>/dev/null || true; false; }; }
running() { kill -0 "$program" 2>/dev/null; }
ended() { ! running; }
sql() { sqlite3 -cmd '.timeout 10000' "$store" "$1"; }

# A window's picture, raw (a PPM carries no time stamp), once two grabs in a row are the same.
grab_settled() {
  local window=$1 out=$2
  import -window "$window" "ppm:$out.last" 2>/dev/null || true
  settled() {
    import -window "$window" "ppm:$out" 2>/dev/null || return 1
    cmp -s "$out" "$out.last" && return 0
    mv "$out" "$out.last"
    return 1
  }
  wait_for 60 settled || fail "the picture of window $window did not settle"
  rm -f "$out.last"
}

# The bill page's place: the operation-date box is the one light yellow (255,255,192) area; the
# controls lie at fixed places (twips, 15 to a pixel) from the page's corner.
page_found() {
  local box
  import -window root "ppm:$shots/screen.ppm" 2>/dev/null || return 1
  box=$(convert "$shots/screen.ppm" -fill black +opaque 'rgb(255,255,192)' -format '%@' info: 2>/dev/null) || return 1
  [[ $box =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] && [ "${BASH_REMATCH[1]}" -gt 20 ] || return 1
  # kOPDate: 1440,210 1725x420 twips, its centre 2302,420 twips from the page's corner.
  px=$(( BASH_REMATCH[3] + BASH_REMATCH[1] / 2 - 2302 / 15 ))
  py=$(( BASH_REMATCH[4] + BASH_REMATCH[2] / 2 - 420 / 15 ))
}
click() { xdotool mousemove --sync "$(( px + $1 / 15 ))" "$(( py + $2 / 15 ))" click 1; }
# A click into the bill list (kBillGrid 225,840 + 1500,900); the window then has the keyboard.
into_list() {
  click 1725 1740
  wait_for 60 focus_held "$window" || fail "the window did not take the keyboard"
}

# The program's question box (title Mendora), answered with a key; its picture into $2 when asked.
answer() {
  local key=$1 picture=${2:-} box
  wait_for 120 has_window Mendora "$window" || fail "no question box"
  box=$(window_named Mendora "$window")
  [ -z "$picture" ] || grab_settled "$box" "$picture"
  # The pointer inside the box too: without a window manager, keys go to the window under the
  # pointer whenever the focus drops back to the screen.
  eval "$(xdotool getwindowgeometry --shell "$box")"
  xdotool mousemove --sync "$(( X + WIDTH / 2 ))" "$(( Y + 8 ))"
  wait_for 60 focus_held "$box" || fail "the question box did not take the keyboard"
  xdotool key "$key"
  wait_for 120 no_window Mendora "$window" || fail "the question box stayed after $key"
}

# A sample store of today's bills in <folder>, with its brevix.ini and catalogue.
sample() {
  wine "$build/sample/brevix-sample.exe" --folder "$(winepath_of "$1")" --bills 12 --neighbour-bills 3 >"$base/sample.log" 2>&1 \
    || { cat "$base/sample.log"; fail "the sample tool failed"; }
  [ -f "$1/store.db" ] || fail "the sample tool wrote no $1/store.db"
}

# run <folder of brevix.exe> <store> <folder it writes its logs to> <answer to the deletion>
#     <picture of the question box>
# Starts brevix.exe, finds its bill page, selects the first bill and presses the delete button;
# answers the question, then ends the program through Alt+Z and its question.
run() {
  local folder=$1 answer_key=$4 picture=$5 status=0 before first audits
  store=$2
  local logs=$3
  before=$(sql "SELECT COUNT(*) FROM OCHECK")
  [ "$before" -gt 0 ] || fail "the sample store has no bills"
  # The list shows the day's bills (12 of them; 3 on each neighbouring day) in bill order: the
  # first is the smallest number of the day.
  first=$(sql "SELECT MIN(CheckNo) FROM OCHECK WHERE CheckDate =
                 (SELECT CheckDate FROM OCHECK GROUP BY CheckDate ORDER BY COUNT(*) DESC LIMIT 1)" | tr -d ' ')
  audits=$(sql "SELECT COUNT(*) FROM xxAPLOG")
  # Nothing but the folder: no WINEPATH, its own DLLs and plugins.
  (cd "$folder" && WINEPATH='' exec wine ./brevix.exe >"$base/brevix.log" 2>&1) &
  program=$!
  up_or_ended() { has_window fmBrevix || ended; }
  wait_for 300 up_or_ended || fail "no window fmBrevix"
  running || fail "brevix.exe ended before its window came up: $(cat "$base/brevix.log")"
  window=$(window_named fmBrevix)
  wait_for 120 page_found || fail "the bill page did not come up"
  grab_settled "$window" "$picture.window.ppm"

  into_list
  xdotool key --delay 60 ctrl+Home
  click 8272 1320   # kDeleteButton 7455,960 1635x720
  answer "$answer_key" "$picture"
  deleted() { [ "$(sql "SELECT COUNT(*) FROM xxAPLOG")" -gt "$audits" ]; }
  if [ "$answer_key" = Return ]; then
    wait_for 120 deleted || fail "no deletion in the audit table xxAPLOG"
    [ "$(sql "SELECT LogMsg FROM xxAPLOG WHERE ActionID = '帳單刪除'")" = "單號:$first" ] \
      || fail "the audit record reads '$(sql "SELECT ActionID, LogMsg FROM xxAPLOG")', not 單號:$first under 帳單刪除"
    [ "$(sql "SELECT COUNT(*) FROM OCHECK")" -eq $(( before - 1 )) ] || fail "not one bill fewer than $before"
    [ "$(sql "SELECT COUNT(*) FROM OCHECK WHERE CheckNo = '$first'")" -eq 0 ] || fail "bill $first is still there"
    [ "$(sql "SELECT COUNT(*) FROM ORDERH WHERE CheckNo = '$first'")" -eq 0 ] || fail "the orders of bill $first are still there"
    echo "brevix.exe in $folder: bill $first deleted after 是, its audit record 單號:$first"
  fi

  # Alt+Z asks; Return (是) ends the program with exit status 0.
  into_list
  xdotool key alt+z
  answer Return
  wait_for 120 ended || fail "the program kept running after the exit question"
  wait "$program" || status=$?
  program=
  [ "$status" -eq 0 ] || fail "exit status $status"
  [ "$answer_key" = Return ] || [ "$(sql "SELECT COUNT(*) FROM OCHECK")" -eq "$before" ] \
    || fail "the bills changed without 是"
  [ ! -e "$logs/brevix.ERR" ] || { iconv -f CP950 -t UTF-8 "$logs/brevix.ERR" >&2 || true; fail "the program wrote errors"; }
  # The layout file is written on the way out, into the folder of the logs.
  [ -f "$logs/Fgbrevix.Fmt" ] || fail "no layout file Fgbrevix.Fmt in $logs"
}

# Pixels apart of two pictures; the size when their sizes differ.
apart() {
  local out
  out=$(compare -metric AE "$1" "$2" null: 2>&1) || true
  [[ $out =~ ^[0-9]+$ ]] && echo "$out" || echo "size"
}

echo "== the zip, unpacked into a fresh folder"
unzip -q "$zip" -d "$base/zip"
app=$base/zip/brevix-$version-win64
sample "$base/zip-store"
# The sample's settings name store.db beside them: the folder stays portable.
cp "$base/zip-store/store.db" "$base/zip-store/brevix.ini" "$app/"

# Qt's translation taken out: its buttons speak English; the question is answered 否.
mv "$app/translations" "$base/translations-aside"
run "$app" "$app/store.db" "$app" Escape "$shots/box-untranslated"
mv "$base/translations-aside" "$app/translations"
rm -f "$app/Fgbrevix.Fmt"

run "$app" "$app/store.db" "$app" Return "$shots/box-zip"
# BREVIX_SCREENSHOTS=<folder>: the bill page of the zip's program as docs/ shows it.
if [ -n "${BREVIX_SCREENSHOTS:-}" ]; then
  mkdir -p "$BREVIX_SCREENSHOTS"
  convert "$shots/box-zip.window.ppm" -strip "$BREVIX_SCREENSHOTS/window-wine.png"
fi

echo "== the installer, silently, then brevix.exe from Program Files"
wine "$setup" /S || fail "setup.exe /S failed"
folder_of() { winepath -u "$(wine cmd /c "echo $1" 2>/dev/null | tr -d '\r')" 2>/dev/null; }
installed=$(folder_of '%ProgramW6432%')/Brevix
[ -f "$installed/brevix.exe" ] || fail "no brevix.exe in $installed"
[ ! -e "$installed/brevix.ini" ] || fail "a brevix.ini beside the installed brevix.exe"
appdata=$(folder_of '%APPDATA%')
local_appdata=$(folder_of '%LOCALAPPDATA%')
sample "$base/installed-store"
# The user's own settings, naming the store by its full path (code page 950, CRLF as written).
mkdir -p "$appdata/brevix"
sed "s|^GCNT=.*|GCNT=Provider=SQLite;Data Source=$(winepath_of "$base/installed-store/store.db" | sed 's/\\/\\\\/g')\r|" \
  "$base/installed-store/brevix.ini" >"$appdata/brevix/brevix.ini"
run "$installed" "$base/installed-store/store.db" "$local_appdata/brevix" Return "$shots/box-installed"
beside=$(find "$installed" -maxdepth 1 \( -name 'brevix.*' -o -name 'Fgbrevix.*' \) ! -name brevix.exe)
[ -z "$beside" ] || fail "the installed program wrote beside brevix.exe: $beside"

# Qt's buttons: both real boxes differ from the untranslated one and are nearer each other.
zip_to_english=$(apart "$shots/box-zip" "$shots/box-untranslated")
installed_to_english=$(apart "$shots/box-installed" "$shots/box-untranslated")
installed_to_zip=$(apart "$shots/box-installed" "$shots/box-zip")
echo "question boxes, pixels apart: zip-untranslated $zip_to_english, installed-untranslated $installed_to_english, installed-zip $installed_to_zip"
[ "$zip_to_english" != 0 ] || fail "the zip's question box is the untranslated one: Qt's buttons are not in Chinese"
[ "$installed_to_english" != 0 ] || fail "the installed question box is the untranslated one: Qt's buttons are not in Chinese"
[ "$installed_to_zip" != size ] || fail "the question boxes of the zip and the installed program differ in size"
if [ "$installed_to_english" != size ] && [ "$installed_to_zip" -ge "$installed_to_english" ]; then
  fail "the installed question box is nearer the untranslated box than the zip's"
fi
echo "the window under Wine, from the zip and from Program Files: bills listed, one deleted after 是, ended through its question"
