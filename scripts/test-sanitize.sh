#!/usr/bin/env bash
# Builds every component, test, benchmark and the program with AddressSanitizer
# and UndefinedBehaviorSanitizer (leak checking on) in a folder of its own
# (build-sanitize) and runs the whole suite, journeys included, under it. The
# first report ends the process that made it, and the first failing test ends
# the run. CI runs the plain suite (scripts/test.sh); this one is run before an
# issue is called resolved.
#   JOBS=<n>      parallel compile jobs and tests (default: the number of cores)
#   CTEST_ARGS    more arguments for ctest (e.g. "-R journeys")
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/setup.sh
jobs=${JOBS:-$(nproc)}
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=ON \
  -DVANTREL_BUILD_BENCH=ON -DVANTREL_WERROR=ON -DVANTREL_SANITIZE=ON
cmake --build build-sanitize -j "$jobs"

# Every entry of the suppression files names only the system's own code, each
# with its reason.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:\
print_suppressions=0"
export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/sanitizers/ubsan.supp:\
print_suppressions=0"

status=0
# shellcheck disable=SC2086
ctest --test-dir build-sanitize --output-on-failure --timeout 1800 --stop-on-failure -j "$jobs" ${CTEST_ARGS:-} 2>&1 |
  tee build-sanitize/ctest-output.txt || status=$?
exit "$status"
