#!/usr/bin/env bash
# Band scope: a unit with radiosim playing the demo's scope scenarios (held
# at each step until the picture is taken); screenshots of the single view
# (NORMAL, AVERAGE, PEAK HOLD, marker, edge arrow, fixed range), the narrow
# window and the dual view.  Each picture is taken once the display manager
# has received the step's last scope frame (SD_IndRecv.sdlog) and the screen
# has settled, and must differ from the one before.
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
unit_new demo-scope
echo "trace.recv = 1" >>"$WD/Platform.conf"
SCEN=$ROOT/tools/demo.d/scenarios

# run_scenario FILE FRAME_RE "FRAMES NAME" ...: one picture after each step.
run_scenario() {
  local scen=$1 re=$2 i=0 step
  shift 2
  rm -f "$WD"/go.* "$WD/SD_IndRecv.sdlog"
  unit_radiosim "$SCEN/$scen"
  unit_start
  for step in "$@"; do
    set -- $step
    wait_lines "$WD/SD_IndRecv.sdlog" "$re" "$1" 120
    shot "$2"
    : >"$WD/go.$(printf %02d $i)"
    i=$((i + 1))
  done
  wait "$SIM" || true
  SIM=
  unit_stop || true
}
run_scenario scope_single.txt '^RX 03 ' "30 scope-single" "70 scope-single-average" "90 scope-single-peak" \
  "105 scope-single-marker" "120 scope-single-marker-edge" "135 scope-single-fixed" "150 scope-single-fixed-below"
run_scenario scope_window.txt '^RX 06 ' "20 scope-window-lbws1" "35 scope-window-clamped" "50 scope-window-lbws2" \
  "65 scope-window-lbws3"
run_scenario scope_dual.txt '^RX 0[58] ' "40 scope-dual"
