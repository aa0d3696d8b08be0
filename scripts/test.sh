#!/usr/bin/env bash
# Installs what is missing, builds every component with its tests (a compiler
# warning fails the build) and runs the tests. The benchmarks are built too, so
# a change that breaks one fails here, but they are never run here.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=ON -DVANTREL_BUILD_BENCH=ON -DVANTREL_WERROR=ON
cmake --build build
ctest --test-dir build --output-on-failure -j "$(nproc)"
