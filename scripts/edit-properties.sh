#!/usr/bin/env bash
# A longer run of the edit model's generated test: random projects take
# random edit sequences through the engine, and every rule of the timeline is
# checked after every step (vantrel-engine/properties/). CI runs a modest
# count; this runs COUNT sequences (default 2000) in the Release build folder.
#   bash scripts/edit-properties.sh [COUNT] [SEED]
# A failure prints the sequence, shrunk, with the seed to run it again
# (RC_PARAMS="seed=<seed>"); keep it as a case in KeptCases.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-2000}
seed=${2:-}
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTREL_BUILD_TESTS=ON >/dev/null
cmake --build build -j "${JOBS:-$(nproc)}" --target vantrel-engine-properties
params="max_success=$count"
if [ -n "$seed" ]; then params="$params seed=$seed"; fi
RC_PARAMS="$params" ./build/vantrel-engine/vantrel-engine-properties --gtest_filter='EditProperties.*'
