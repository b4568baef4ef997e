#!/usr/bin/env bash
# The entry screen's prefix search (tables kept while the logbook is open)
# with the machine loaded by a parallel build: one compiler per core plus one
# runs in a loop for the whole measurement.  Prints p50/p99/max per input
# length and the verdict against the 1 ms p99 target.
# Needs $BUILD (a release build).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${BUILD:=$ROOT/build/release}"
BENCH="$BUILD/bench/bench_refdb"
[ -x "$BENCH" ] || { echo "refdb_prefix_loaded: $BENCH not built" >&2; exit 1; }
CXX=${CXX:-c++}
command -v "$CXX" >/dev/null || { echo "refdb_prefix_loaded: no compiler for the load" >&2; exit 1; }

pids=()
stop_load() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
}
trap stop_load EXIT
# One build job: compile our reference-table sources again and again; the
# compiler in flight is ended with its loop.
build_job() {
  local c=""
  trap '[ -n "$c" ] && kill "$c" 2>/dev/null; exit 0' TERM
  while :; do
    for f in "$ROOT"/ctrlmain/refdb/*.cpp; do
      "$CXX" -std=c++20 -O2 -I"$ROOT" -c "$f" -o /dev/null 2>/dev/null &
      c=$!
      wait "$c" || true
    done
  done
}
jobs=$(( $(nproc) + 1 ))
for _ in $(seq "$jobs"); do
  build_job &
  pids+=($!)
done
sleep 2  # let the compilers get going
echo "machine loaded by $jobs compiler loops on $(nproc) cores"
out=$("$BENCH" --benchmark_filter='BM_PrefixSearch_Kept' --benchmark_min_time=2 2>&1 | grep -v '^\*\*\*')
printf '%s\n' "$out"
# The p99 of each input length into the table of ./sidecar bench.
[ -z "${SIDECAR_BENCH_OUT:-}" ] || printf '%s\n' "$out" | awk '
  /^prefix search, tables kept, [0-9]+ characters?: / {
    n = $5; match($0, /, p99 [0-9.]+ us/); p = substr($0, RSTART + 6, RLENGTH - 9)
    printf "prefix search under load, %d character%s, p99\t1000\t%s\tus\tbetter=lower\n", n, n == 1 ? "" : "s", p
  }' >>"$SIDECAR_BENCH_OUT"
