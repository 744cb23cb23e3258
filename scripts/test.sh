#!/usr/bin/env bash
# Builds Brevix and runs every test through CTest, with the services the tests use:
# a throwaway PostgreSQL cluster on loopback (reached through unixODBC and psqlODBC) and a
# virtual display (Xvfb) for the end-to-end tests. Both are stopped at the end, also on failure.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${BREVIX_BUILD:-$here/build}
jobs=${BREVIX_JOBS:-$(nproc)}

echo "== packages"
bash scripts/setup.sh

echo "== build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"

work=$(mktemp -d /tmp/brevix-test.XXXXXX)
chmod 755 "$work"
pids=()
pgdata="$work/pg"
cleanup() {
  set +e
  if [ -f "$pgdata/postmaster.pid" ]; then
    echo "== stopping PostgreSQL"
    su postgres -s /bin/sh -c "/usr/lib/postgresql/15/bin/pg_ctl -D '$pgdata' -m immediate stop" >/dev/null 2>&1
  fi
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

source "$here/scripts/services.sh"
start_postgres "$work"
start_xvfb "$work"

echo "== tests"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 300
