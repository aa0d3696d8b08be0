#!/usr/bin/env bash
# Installs what is missing, builds every component with its tests (a compiler
# warning fails the build) and runs the tests. The benchmarks are built too, so
# a change that breaks one fails here, but they are never run here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=ON \
  -DVANTREL_BUILD_BENCH=ON -DVANTREL_WERROR=ON
cmake --build build
# Every test has a time limit (its own, else ten minutes): a test that hangs is
# ended with what it started and named. A test that runs out of time is run once
# more, and listed at the end; a test that fails, or runs out of time twice,
# fails the run.
status=0
ctest --test-dir build --output-on-failure --timeout 600 --repeat after-timeout:2 -j "$(nproc)" 2>&1 |
  tee build/ctest-output.txt || status=$?
if grep -q '\*\*\*Timeout' build/ctest-output.txt; then
  echo "Ran out of time (each was run once more):"
  grep '\*\*\*Timeout' build/ctest-output.txt
fi
exit "$status"
