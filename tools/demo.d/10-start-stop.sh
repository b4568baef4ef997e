#!/usr/bin/env bash
# Starting and stopping a unit: the opening logo (black) while the controller
# brings the tasks up, then the ending logo while it takes them down.
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
unit_new demo-start
unit_radiosim "$ROOT/tools/radiosim/scenarios/startup.txt"
bash "$ROOT/tools/unit.sh" start "$WD" &
START=$!
# The opening window is up and the controller has not yet told it to stop.
for _ in $(seq 200); do xwininfo -display "$DISPLAY" -name Opening >/dev/null 2>&1 && break; sleep 0.05; done
SAME_OK=1 shot start-opening-logo
wait $START
wait_lines "$WD/SD_CtrlMain.sdlog" '^st 3 ev 2 -> 3' 1
echo "controller states:"; grep -a '^st ' "$WD/SD_CtrlMain.sdlog" | cut -c1-40
bash "$ROOT/tools/unit.sh" stop "$WD" &
STOP=$!
for _ in $(seq 200); do xwininfo -display "$DISPLAY" -name Ending >/dev/null 2>&1 && break; sleep 0.05; done
# The ending picture stays two seconds after the controller's answer.
shot stop-ending-logo
wait $STOP
