#!/usr/bin/env bash
# Builds the worker-side components and their tests (everything without the
# toolkit: models, decoder, audio, cache, engine, assistant, the UI's
# Qt-free workers) with ThreadSanitizer in a folder of its own (build-tsan)
# and runs those tests under it. Every report is kept in
# build-tsan/threads/<suite>.log; the run fails if any suite fails or reports
# a race that the suppression file does not name.
#   JOBS=<n>      parallel compile jobs (default: the number of cores)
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
pids=()
for s in "${suites[@]}"; do
  name=$(basename "$s")
  (cd "build-tsan/$(dirname "$s")" && NO_COLOR=1 "./$name" >"$root/build-tsan/threads/$name.log" 2>&1) &
  pids+=($!)
done
status=0
for i in "${!suites[@]}"; do
  name=$(basename "${suites[$i]}")
  if wait "${pids[$i]}"; then
    echo "$name: passed, no race reported"
  else
    echo "$name: FAILED or reported a race (build-tsan/threads/$name.log)"
    status=1
  fi
done
exit "$status"
