#!/usr/bin/env bash
# One run of every benchmark that sets Korvane beside the tool people use
# instead, on the home-like tree (../shared/bench/gen_home_tree.py, its PDFs
# made by ps2pdf from ps_jobs.txt): prints the load average before and after
# each, and each benchmark's own rows. Build them first with
#   ./scripts/bench.sh scan_compare folder_sizes duplicates_compare \
#     enrich_corpus content_search glacier_run mcp_server mcp_search
# Usage: BENCH_HOME=<folder holding tree/> bench/home_tree_run.sh [rounds]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bin="${KORVANE_BUILD_DIR:-$here/build}/bin"
rounds="${1:-5}"
: "${BENCH_HOME:?set BENCH_HOME to the folder that holds tree/}"
tree="$BENCH_HOME/tree"
[ -d "$tree" ] || { echo "no tree at $tree" >&2; exit 2; }
if find "$tree/Documents/corpus" -name '*.ps' -print -quit | grep -q .; then
  echo "the corpus still holds PostScript: convert it with ps2pdf (ps_jobs.txt) first" >&2
  exit 2
fi
export BENCH_HOME
run() {
  echo
  echo "== $* · load $(cut -d' ' -f1-3 /proc/loadavg) · $(date -u +%H:%M:%S)"
  "$@"
}
run "$bin/bench_scan_compare" --tree "$tree" --rounds "$rounds"
run "$bin/bench_folder_sizes" --tree "$tree" --rounds "$rounds"
run "$bin/bench_duplicates_compare" --rounds "$rounds"
run "$bin/bench_enrich_corpus" --rounds "$rounds"
run "$bin/bench_content_search" --rounds "$rounds"
run "$bin/bench_glacier_run" 3 "$tree/Documents"
run "$bin/bench_mcp_server" 100000
run "$bin/bench_mcp_search"
echo
echo "== done · load $(cut -d' ' -f1-3 /proc/loadavg)"
