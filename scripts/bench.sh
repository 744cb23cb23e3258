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
# libpq only for the benchmark's server floor (the program does not use it): the build leaves
# that floor out where it is missing.
if ! dpkg-query -W -f='${Status}' libpq-dev 2>/dev/null | grep -q "install ok installed"; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends libpq-dev >/dev/null 2>&1 \
    || { apt-get update -qq && apt-get install -y -qq --no-install-recommends libpq-dev; } \
    || echo "bench: libpq-dev could not be installed; the libpq floor is left out"
fi

echo "== build ($build)"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs" --target brevix-bench

work=$(mktemp -d /tmp/brevix-bench.XXXXXX)
chmod 755 "$work"
source "$here/scripts/services.sh"
trap stop_services EXIT
start_postgres "$work"

echo "== benchmark"
mkdir -p "$work/stores"
"$build/bench/brevix-bench" --work "$work/stores" "$@"
