#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the areas of src/ instrumented for coverage, ASan and
# UBSan; the same tree as the test command's sanitizer run) and runs each over its seed corpus in
# fuzz/corpus. Two ways:
#   bash scripts/fuzz.sh 600          # open-ended search: ten minutes a target (10 s when no argument)
#   bash scripts/fuzz.sh --runs 30000 # what the test command runs: each target replays its seed
#                                     # corpus, then tries that many new inputs from a fixed seed
#                                     # (BREVIX_FUZZ_SEED, 1 when unset): the same inputs every run
# New inputs go to a scratch corpus (BREVIX_FUZZ_CORPUS, or build-asan/fuzz-corpus; with --runs
# build-asan/fuzz-fixed, emptied first), never into fuzz/corpus. A crash stops the run and leaves
# its input as build-asan/crash-<target>-*, to be added to the target's seed corpus and to its
# tests, with the fix. Each target's line gives the inputs it tried.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=""
seconds=10
if [ "${1:-}" = "--runs" ]; then
  runs=${2:?--runs needs a number}
elif [ -n "${1:-}" ]; then
  seconds=$1
fi
build=${BREVIX_FUZZ_BUILD:-$here/build-asan}
if [ -n "$runs" ]; then
  scratch=${BREVIX_FUZZ_CORPUS:-$build/fuzz-fixed}
else
  scratch=${BREVIX_FUZZ_CORPUS:-$build/fuzz-corpus}
fi
seed=${BREVIX_FUZZ_SEED:-1}

# A tree the test command configured is used as it is; otherwise one is configured here.
if ! grep -qs '^BREVIX_FUZZ:BOOL=ON$' "$build/CMakeCache.txt"; then
  echo "== fuzz build ($build)"
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBREVIX_FUZZ=ON -DBREVIX_BENCH=OFF >/dev/null
fi
targets=$(sed -n 's/^set(fuzz_targets \(.*\))$/\1/p' "$here/fuzz/CMakeLists.txt")
cmake --build "$build" -j "${BREVIX_JOBS:-$(nproc)}" --target $(for t in $targets; do printf 'fuzz_%s ' "$t"; done)

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
# Nothing but the seed may steer the search: Qt's hash order and the locale are pinned.
export QT_HASH_SEED=0 LC_ALL=C.UTF-8
for t in $targets; do
  corpus="$scratch/$t"
  seeds="$here/fuzz/corpus/$t"
  mkdir -p "$corpus"
  log="$build/fuzz_$t.log"
  if [ -n "$runs" ]; then
    # -runs counts the corpus inputs replayed first; the scratch corpus starts empty, so every
    # run of the same commit tries the same inputs. No periodic reload of the corpus folders.
    rm -rf "${corpus:?}"/*
    total=$(( $(find "$seeds" -type f | wc -l) + runs ))
    echo "== fuzz_$t: its seed corpus, then $runs new inputs from seed $seed"
    limit=(-runs="$total" -seed="$seed" -reload=0)
  else
    echo "== fuzz_$t for ${seconds}s"
    limit=(-max_total_time="$seconds")
  fi
  start=$(date +%s%N)
  if ! "$build/fuzz/fuzz_$t" "${limit[@]}" -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/crash-$t-" "$corpus" "$seeds" >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$t FAILED (input saved as $build/crash-$t-*)"
    exit 1
  fi
  # The inputs tried, the coverage reached (the same figures on every run with --runs) and the time.
  echo "$(sed -n 's/^stat::number_of_executed_units: *//p' "$log") inputs tried," \
    "$(sed -n 's/^#[0-9]*[[:space:]]*DONE[[:space:]]*\(cov: [0-9]* ft: [0-9]*\).*/\1/p' "$log")," \
    "$(find "$corpus" -type f | wc -l) new inputs kept," \
    "$(( ($(date +%s%N) - start) / 1000000 )) ms"
done
echo "== every fuzz target ran clean"
