#!/usr/bin/env bash
# Builds Brevix and runs every test through CTest, with the services the tests use:
# a throwaway PostgreSQL cluster on loopback (reached through unixODBC and psqlODBC) and a
# virtual display (Xvfb) for the end-to-end tests. Both are stopped at the end, also on failure.
# The suite then runs a second time, built with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak detection on), where any sanitizer report fails the run; last, each libFuzzer target runs
# for a few seconds over its seed corpus (scripts/fuzz.sh runs them longer).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${BREVIX_BUILD:-$here/build}
asan=${BREVIX_ASAN_BUILD:-$build-asan}
jobs=${BREVIX_JOBS:-$(nproc)}

echo "== packages"
bash scripts/setup.sh

echo "== layers"
bash scripts/check-layers.sh

echo "== build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

echo "== sanitizer build ($asan)"
cmake -S . -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVIX_SANITIZE=ON >/dev/null
cmake --build "$asan" -j "$jobs"

work=$(mktemp -d /tmp/brevix-test.XXXXXX)
chmod 755 "$work"
source "$here/scripts/services.sh"
trap stop_services EXIT
start_postgres "$work"
start_xvfb "$work"

echo "== tests"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300

# Reports are written to files and printed at the end, so one from a child process whose exit
# status a test does not look at still fails the run. Leaks inside system libraries that are
# not ours to fix are listed, with the reason, in scripts/lsan.supp.
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
reports="$work/sanitizer"
mkdir -p "$reports"
status=0
(
  cd "$asan"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1:log_path=$reports/report"
  export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/report"
  ctest --output-on-failure -j "$jobs" --timeout 600
) || status=$?
if compgen -G "$reports/report.*" >/dev/null; then
  for r in "$reports"/report.*; do echo "-- $r"; cat "$r"; done
  echo "sanitizer reports above"
  status=1
fi
[ "$status" -eq 0 ] || exit "$status"

echo "== fuzzing"
BREVIX_FUZZ_BUILD="${BREVIX_FUZZ_BUILD:-$build-fuzz}" BREVIX_FUZZ_CORPUS="$work/fuzz" BREVIX_JOBS="$jobs" \
  bash "$here/scripts/fuzz.sh" "${BREVIX_FUZZ_SECONDS:-5}"
