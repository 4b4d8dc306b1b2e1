#!/usr/bin/env bash
# Builds the benchmarks (bench/<name>.cpp -> build/bin/bench_<name>) beside
# the application. Names given build only those benchmarks:
#   ./scripts/bench.sh                  every benchmark
#   ./scripts/bench.sh scan_walk vault  bench_scan_walk and bench_vault
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/scripts/setup.sh" --bench
build="${KORVANE_BUILD_DIR:-$here/build}"
jobs="${KORVANE_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_BUILD_BENCH=ON >/dev/null
targets=()
for name in "$@"; do targets+=("bench_$name"); done
if [ "${#targets[@]}" -eq 0 ]; then
  mapfile -t targets < <(cd "$here/bench" && ls -- *.cpp | sed 's/^/bench_/; s/[.]cpp$//')
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"
