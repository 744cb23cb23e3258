#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (every library instrumented for coverage, ASan and
# UBSan) and runs each for a bounded time over the seed corpus in fuzz/corpus.
#   bash scripts/fuzz.sh            # 10 seconds a target
#   bash scripts/fuzz.sh 600        # ten minutes a target
# New inputs go to a scratch corpus (build-fuzz/corpus, or BREVIX_FUZZ_CORPUS), never into
# fuzz/corpus; a crash stops the run and leaves its input as build-fuzz/crash-<target>-*, to be
# added to the seed corpus and the tests as a regression case.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-10}
build=${BREVIX_FUZZ_BUILD:-$here/build-fuzz}
scratch=${BREVIX_FUZZ_CORPUS:-$build/corpus}

echo "== fuzz build ($build)"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBREVIX_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
targets=$(sed -n 's/^set(fuzz_targets \(.*\))$/\1/p' "$here/fuzz/CMakeLists.txt")
cmake --build "$build" -j "${BREVIX_JOBS:-$(nproc)}" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
for t in $targets; do
  corpus="$scratch/$t"
  mkdir -p "$corpus"
  echo "== fuzz_$t for ${seconds}s"
  log="$build/fuzz_$t.log"
  if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/crash-$t-" "$corpus" "$here/fuzz/corpus/$t" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$t FAILED (input saved as $build/crash-$t-*)"
    exit 1
  fi
  echo "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log") inputs run," \
    "$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log") a second"
done
echo "== every fuzz target ran clean"
