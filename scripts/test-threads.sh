#!/usr/bin/env bash
# Builds the worker-side components and their tests (everything without the
# toolkit: models, decoder, audio, cache, engine, assistant, the UI's
# Qt-free workers) with ThreadSanitizer in a folder of its own (build-tsan)
# and runs those tests under it. Every report is kept in
# build-tsan/threads/<suite>.log (<suite>.<share>.log for a suite run in
# shares); the run fails if any suite fails, reports a race that the
# suppression file does not name, or runs past its time.
# Instrumented, the engine's exports and mixes and the decoder's reads run
# many times slower: those suites run as a few processes at once, each a share
# of their tests (GoogleTest's shards), every test still run.
#   JOBS=<n>          parallel compile jobs, and test processes at once
#                     (default: the number of cores)
#   TSAN_SHARDS=<n>   shares each long suite is run in (default: JOBS)
#   TSAN_TIMEOUT=<s>  the longest one process may run (default 5400 seconds);
#                     one still running then is ended and the test it was in
#                     named: a hang, or a machine too loaded for the run
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh
jobs=${JOBS:-$(nproc)}
suites=(vantrel-models/vantrel-models-tests vantrel-decoder/vantrel-decoder-tests vantrel-audio/vantrel-audio-tests
  vantrel-cache/vantrel-cache-tests vantrel-engine/vantrel-engine-tests vantrel-ai/vantrel-ai-tests
  vantrel-ui/vantrel-ui-workers-tests)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=ON -DVANTREL_BUILD_BENCH=OFF \
  -DVANTREL_WERROR=ON -DVANTREL_SANITIZE_THREAD=ON
targets=()
for s in "${suites[@]}"; do targets+=("$(basename "$s")"); done
cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
ctest --test-dir build-tsan -R '^generate_test_media$' --output-on-failure >/dev/null

export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:suppressions=$root/scripts/sanitizers/tsan.supp:\
print_suppressions=0"
mkdir -p build-tsan/threads
rm -f build-tsan/threads/*.log build-tsan/threads/*.status
long_suites=(vantrel-engine-tests vantrel-decoder-tests)
shards=${TSAN_SHARDS:-$jobs}
limit=${TSAN_TIMEOUT:-5400}

# run_share <suite path> <shares> <index> <log name>: one process of a suite;
# its outcome goes into <log name>.status.
run_share() {
  local dir name log rc running
  dir=$(dirname "$1")
  name=$(basename "$1")
  log="$root/build-tsan/threads/$4"
  rc=0
  (cd "build-tsan/$dir" && GTEST_TOTAL_SHARDS=$2 GTEST_SHARD_INDEX=$3 NO_COLOR=1 \
    timeout -k 60 "$limit" "./$name" >"$log.log" 2>&1) || rc=$?
  if [[ $rc -eq 0 ]]; then
    echo "$4: passed, no race reported" >"$log.status"
  elif [[ $rc -eq 124 || $rc -eq 137 ]]; then
    running=$(awk '/^\[ RUN /{t=$4} /^\[       OK |^\[  FAILED /{t=""} END{print t}' "$log.log")
    echo "$4: still running after ${limit}s, in ${running:-no test} (build-tsan/threads/$4.log)" >"$log.status"
  else
    echo "$4: FAILED or reported a race, status $rc (build-tsan/threads/$4.log)" >"$log.status"
  fi
}

# The long suites' shares start first, so that none of them is left to run
# alone at the end.
runs=()
for s in "${suites[@]}"; do
  name=$(basename "$s")
  if [[ " ${long_suites[*]} " == *" $name "* && $shards -gt 1 ]]; then
    for ((i = 0; i < shards; ++i)); do runs=("$s $shards $i $name.$i" "${runs[@]}"); done
  else
    runs+=("$s 1 0 $name")
  fi
done
for r in "${runs[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  # shellcheck disable=SC2086
  run_share $r &
done
wait
status=0
for r in "${runs[@]}"; do
  read -r _ _ _ log <<<"$r"
  line=$(cat "build-tsan/threads/$log.status" 2>/dev/null || echo "$log: no outcome")
  echo "$line"
  [[ $line == *": passed, no race reported" ]] || status=1
done
exit "$status"
