#!/usr/bin/env bash
# Builds Brevix and its benchmark, starts a throwaway PostgreSQL cluster for the ODBC figures,
# runs the benchmark and stops the server at the end (also on failure). Arguments go to the
# benchmark, e.g. --quick for smaller sizes (a minute instead of a few).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=${BREVIX_BUILD:-$here/build-bench}
jobs=${BREVIX_JOBS:-$(nproc)}

echo "== packages"
bash scripts/setup.sh

echo "== build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target brevix-bench

work=$(mktemp -d /tmp/brevix-bench.XXXXXX)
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

echo "== benchmark"
mkdir -p "$work/stores"
"$build/bench/brevix-bench" --work "$work/stores" "$@"
