#!/usr/bin/env bash
# Band scope: a unit with radiosim playing the scope scenarios; screenshots of
# the single view (carriers, average, markers), the narrow window and the
# dual view with both receivers.
set -euo pipefail
WD=$(mktemp -d "${TMPDIR:-/tmp}/demo-scope.XXXXXX")
SIM=
trap 'BUILD=$BUILD bash "$ROOT/tools/unit.sh" stop "$WD" >/dev/null 2>&1 || true; [ -n "$SIM" ] && kill $SIM 2>/dev/null || true; rm -rf "$WD"' EXIT
"$BUILD/tools/sidecar-init" "$WD" >/dev/null
run_scenario() {
  local scen=$1 shots=$2
  "$BUILD/tools/radiosim/radiosim" --system-file "$WD" "$ROOT/tools/radiosim/scenarios/$scen" \
    >"$WD/radiosim.out" 2>&1 &
  SIM=$!
  for _ in $(seq 100); do grep -q port "$WD/radiosim.out" 2>/dev/null && break; sleep 0.1; done
  bash "$ROOT/tools/unit.sh" start "$WD"
  eval "$shots"
  wait "$SIM" || true
  SIM=
  BUILD=$BUILD bash "$ROOT/tools/unit.sh" stop "$WD" >/dev/null 2>&1 || true
}
run_scenario scope_single.txt 'sleep 3; shot scope-single; sleep 4; shot scope-single-average; sleep 5; shot scope-single-marker-edge; sleep 3; shot scope-single-fixed'
run_scenario scope_window.txt 'sleep 3; shot scope-window-lbws1; sleep 2.5; shot scope-window-clamped; sleep 4; shot scope-window-lbws3'
run_scenario scope_dual.txt 'sleep 4; shot scope-dual'
