#!/usr/bin/env bash
# Configures and builds Korvane and its tests into build/ (scripts/bench.sh
# builds the benchmarks).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVANE_BUILD_DIR:-$here/build}"
jobs="${KORVANE_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -j "$jobs"
