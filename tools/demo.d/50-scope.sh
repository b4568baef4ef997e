#!/usr/bin/env bash
# Band scope: a unit with radiosim playing the scope scenarios; screenshots of
# the single view (carriers, average, markers), the narrow window and the
# dual view with both receivers.
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
unit_new demo-scope
run_scenario() {
  local scen=$1 shots=$2
  unit_radiosim "$ROOT/tools/radiosim/scenarios/$scen"
  unit_start
  eval "$shots"
  wait "$SIM" || true
  SIM=
  unit_stop || true
}
run_scenario scope_single.txt 'sleep 3; shot scope-single; sleep 4; shot scope-single-average; sleep 5; shot scope-single-marker-edge; sleep 3; shot scope-single-fixed'
run_scenario scope_window.txt 'sleep 3; shot scope-window-lbws1; sleep 2.5; shot scope-window-clamped; sleep 4; shot scope-window-lbws3'
run_scenario scope_dual.txt 'sleep 4; shot scope-dual'
