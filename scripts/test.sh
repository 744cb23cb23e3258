#!/usr/bin/env bash
# Builds Brevix and runs every test, with the services the tests use: a throwaway PostgreSQL
# cluster on loopback (reached through unixODBC and psqlODBC) and a virtual display (Xvfb) for the
# end-to-end tests. Both are stopped at the end, also on failure. In this order:
#   1. the plain build (gcc), every test case in a process of its own (CTest);
#   2. the Debian package (scripts/package.sh), checked by lintian, desktop-file-validate and
#      appstreamcli, installed with apt, its /usr/bin/brevix worked in the virtual display from a
#      user's own settings (tests/installed), upgraded with an edited /etc/brevix/brevix.ini under
#      a noninteractive apt (tests/installed/upgrade.sh), and purged again; the run refuses to
#      start where a Brevix it did not install is on the machine, which that purge would remove;
#   3. the sanitizer build (clang, AddressSanitizer and UndefinedBehaviorSanitizer, leak detection
#      on, every library instrumented for the fuzzer too), every test program once with all of its
#      cases in one process, in shuffled order; any sanitizer report fails the run;
#   4. each fuzz target of that build replays its seed corpus, then tries a fixed number of new
#      inputs from a fixed seed (scripts/fuzz.sh searches open-ended);
#   5. Windows, beside steps 1 to 4 from the start (mostly it waits on Wine and the display while
#      they keep the processors busy): the cross-build with the zip and the installer
#      (scripts/windows.sh), the installer and the zip checked under Wine
#      (scripts/windows-package-test.sh), the Windows test programs under Wine, then the real
#      window from the zip and from the installed folder (scripts/windows-test.sh, which runs
#      scripts/wine-window-test.sh). Its log is printed when it ends; the run waits for it.
# The verdict is the same on every run of the same commit: the shuffled order comes from a seed
# derived from the commit (BREVIX_SHUFFLE_SEED sets another), the fuzzer's from BREVIX_FUZZ_SEED,
# nothing has a time budget, and a skipped test fails the run. Compiler warnings fail the builds.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${BREVIX_BUILD:-$here/build}
asan=${BREVIX_ASAN_BUILD:-$build-asan}
jobs=${BREVIX_JOBS:-$(nproc)}
fuzz_runs=${BREVIX_FUZZ_RUNS:-30000}
started=$SECONDS
# Nothing random inside the tests either: Qt's hash order is pinned.
export QT_HASH_SEED=0

# The seed of the shuffled runs: the commit's, so that a commit always runs in the same order.
seed=${BREVIX_SHUFFLE_SEED:-}
if [ -z "$seed" ]; then
  commit=$(git rev-parse HEAD 2>/dev/null || true)
  if [ -n "$commit" ]; then seed=$(( 16#${commit:0:7} % 99999 + 1 )); else seed=1; fi
fi

# Each step's heading gives the time since the start and the processor time (user and system)
# its finished child processes have taken so far.
step() {
  local stat
  read -ra stat </proc/$$/stat
  echo "== $* ($(( SECONDS - started )) s, processor $(( (stat[15] + stat[16]) / $(getconf CLK_TCK) )) s)"
}

# The run installs the package it builds and purges it at its end. A Brevix an administrator
# installed here (or removed with its settings left in /etc/brevix) would go with it: the test
# command refuses to run beside one, now and again right before it installs its own.
refuse_installed_brevix() {
  local status
  status=$(dpkg-query -W -f='${db:Status-Status}' brevix 2>/dev/null || true)
  if [ -n "$status" ] && [ "$status" != not-installed ]; then
    echo "scripts/test.sh: the package brevix is on this machine ($status, version $(dpkg-query -W -f='${Version}' brevix))." >&2
    echo "The test command installs its own build of brevix and purges it again, which would remove that one" >&2
    echo "and its settings in /etc/brevix: it refuses. Run it on a machine without Brevix, or purge it first." >&2
    exit 1
  fi
}
refuse_installed_brevix

step "packages"
bash scripts/setup.sh
bash scripts/windows.sh --packages

step "layers"
bash scripts/check-layers.sh

# The test command's trees: warnings fail the build, no benchmark, line tables for debug info.
configure() {
  local tree=$1
  shift
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVIX_WERROR=ON -DBREVIX_BENCH=OFF "$@" >/dev/null
}

work=$(mktemp -d /tmp/brevix-test.XXXXXX)
chmod 755 "$work"
source "$here/scripts/services.sh"
# The package this run installed is purged again, also on failure.
installed_package=
purge_package() {
  if [ -n "$installed_package" ]; then
    echo "== purging the package brevix"
    apt-get purge -y -qq -o DPkg::Lock::Timeout=600 brevix >/dev/null || true
    installed_package=
  fi
}
# The Windows step runs in a process group of its own; a run that ends early stops it (its
# scripts stop their own Wine, server and display on the way out) and waits for it.
windows_pid=
stop_windows() {
  if [ -n "$windows_pid" ]; then
    kill -TERM -- "-$windows_pid" 2>/dev/null || true
    wait "$windows_pid" 2>/dev/null || true
    windows_pid=
    echo "== the Windows step was stopped; the end of its log:"
    tail -n 30 "$windows_log" 2>/dev/null || true
  fi
}
trap 'stop_windows; purge_package; stop_services' EXIT
start_postgres "$work"
start_xvfb "$work"

# Windows, in the background from here on, after this run's own services (the Windows tests
# start theirs on the next free port and display). Its output goes to a log of its own.
step "Windows: cross-build, zip and installer, their checks and the tests under Wine (beside the next steps)"
windows_log=$work/windows.log
BREVIX_JOBS="$jobs" setsid bash -c '
  set -euo pipefail
  started=$SECONDS
  phase() { echo "== windows step: $* ($(( SECONDS - started )) s)"; }
  phase "build, zip and installer"
  bash scripts/windows.sh
  phase "the zip and the installer under Wine"
  bash scripts/windows-package-test.sh build-windows
  phase "the test programs and the window under Wine"
  bash scripts/windows-test.sh build-windows
  phase "passed"
' >"$windows_log" 2>&1 </dev/null &
windows_pid=$!

step "build ($build)"
configure "$build" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
cmake --build "$build" -j "$jobs"

# A skipped test fails the run: the script has started every service a test needs.
no_skips() {
  if grep -q -e "The following tests did not run" -e "^\[  SKIPPED \]" "$1"; then
    grep -A 50 -e "The following tests did not run" -e "^\[  SKIPPED \]" "$1" | head -n 60
    echo "skipped tests above: a skipped test fails the test command"
    return 1
  fi
}

step "tests, each case in its own process"
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300) | tee "$work/ctest.log"
no_skips "$work/ctest.log"

# No licence has been chosen yet, so the AppStream metadata names none for itself: that one error
# (metadata-license-missing) is expected; any other error or warning fails.
validate_metainfo() {
  local out status=0
  out=$(appstreamcli validate --no-net "$1" 2>&1) || status=$?
  echo "$out"
  [ "$status" -eq 0 ] && return 0
  if grep -E '^[EW]: ' <<<"$out" | grep -qv ': metadata-license-missing$'; then return 1; fi
  grep -q 'metadata-license-missing' <<<"$out"
}

step "Debian package: build, lintian, validators"
deb=$(BREVIX_JOBS="$jobs" bash scripts/package.sh | tail -n 1)
echo "$deb"
# Reproducible: the same commit packed again, seconds later, gives the same bytes.
cp "$deb" "$work/packed-once.deb"
BREVIX_JOBS="$jobs" bash scripts/package.sh >/dev/null 2>&1
cmp "$work/packed-once.deb" "$deb" || { echo "two packages of one commit differ"; exit 1; }
lintian --fail-on error "$deb"
rm -rf "$work/deb"
dpkg-deb -x "$deb" "$work/deb"
desktop-file-validate "$work"/deb/usr/share/applications/*.desktop
validate_metainfo "$(echo "$work"/deb/usr/share/metainfo/*.metainfo.xml)"

step "the installed program: apt-get install, /usr/bin/brevix in the virtual display, upgrades, purge"
cmake --build "$build" -j "$jobs" --target check_installed
refuse_installed_brevix
installed_package=brevix
DEBIAN_FRONTEND=noninteractive apt-get install --reinstall -y -qq -o DPkg::Lock::Timeout=600 "$deb" >/dev/null
BREVIX_INSTALLED_PROGRAM=/usr/bin/brevix QT_QPA_PLATFORM=xcb DISPLAY="$BREVIX_TEST_DISPLAY" \
  "$build/tests/installed/check_installed" 2>&1 | tee "$work/installed.log"
no_skips "$work/installed.log"
bash tests/installed/upgrade.sh "$deb" "$work/upgrade"
purge_package

step "sanitizer build ($asan)"
CC=clang CXX=clang++ configure "$asan" -DBREVIX_FUZZ=ON
cmake --build "$asan" -j "$jobs"

# Each test program once, all of its cases in one process in shuffled order, so that no case
# depends on what another left behind; $jobs programs at a time (only the end-to-end program uses
# the display, so its cases never meet another program's on it).
run_programs() {
  local tree=$1 failed=0 running=0 program name
  for program in "$tree"/tests/*/test_*; do
    [ -x "$program" ] && [ -f "$program" ] || continue
    name=$(basename "$program")
    (
      cd "$(dirname "$program")"
      if "$program" --gtest_shuffle --gtest_random_seed="$seed" >"$work/$name.log" 2>&1 \
          && no_skips "$work/$name.log" >/dev/null; then
        echo "$name: $(grep -E '^\[  PASSED  \]' "$work/$name.log")"
      else
        tail -n 60 "$work/$name.log"
        no_skips "$work/$name.log" || true
        echo "$name FAILED (seed $seed; BREVIX_SHUFFLE_SEED=$seed repeats the order)"
        exit 1
      fi
    ) &
    running=$((running + 1))
    if [ "$running" -ge "$jobs" ]; then
      wait -n || failed=1
      running=$((running - 1))
    fi
  done
  while [ "$running" -gt 0 ]; do
    wait -n || failed=1
    running=$((running - 1))
  done
  return "$failed"
}

# Reports are written to files and printed at the end, so one from a child process whose exit
# status a test does not look at (the program under the end-to-end tests) still fails the run.
# Leaks inside system libraries that are not ours to fix are listed, with the reason, in
# scripts/lsan.supp.
step "tests under the sanitizers, each program in one process, shuffled with seed $seed"
reports="$work/sanitizer"
mkdir -p "$reports"
status=0
(
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:log_path=$reports/report"
  export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/report"
  run_programs "$asan"
) || status=$?
if compgen -G "$reports/report.*" >/dev/null; then
  for r in "$reports"/report.*; do echo "-- $r"; cat "$r"; done
  echo "sanitizer reports above"
  status=1
fi
[ "$status" -eq 0 ] || exit "$status"

step "fuzzing: seed corpora, then $fuzz_runs new inputs a target"
BREVIX_FUZZ_BUILD="$asan" BREVIX_FUZZ_CORPUS="$work/fuzz" BREVIX_JOBS="$jobs" \
  bash "$here/scripts/fuzz.sh" --runs "$fuzz_runs"

step "Windows: waiting for its step to end"
windows_status=0
wait "$windows_pid" || windows_status=$?
windows_pid=
cat "$windows_log"
if [ "$windows_status" -ne 0 ]; then
  echo "the Windows step failed (exit status $windows_status): its log above"
  exit 1
fi
grep -E '^== windows' "$windows_log"

step "every check passed"
