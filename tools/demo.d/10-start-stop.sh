#!/usr/bin/env bash
# Starting and stopping a unit: the opening logo (black) while the controller
# brings the tasks up, then the ending logo while it takes them down.
set -euo pipefail
UNIT="$OUT/unit"
SIM=""
trap '[ -n "$SIM" ] && kill $SIM 2>/dev/null || true' EXIT
"$ROOT/sidecar" init "$UNIT" >/dev/null
# The radio: radiosim on a pseudo-terminal when it is built (it writes the
# port into System_File), otherwise no radio at all.
if [ -x "$BUILD/tools/radiosim/radiosim" ] && [ -f "$ROOT/tools/radiosim/scenarios/startup.txt" ]; then
  "$BUILD/tools/radiosim/radiosim" --system-file "$UNIT" "$ROOT/tools/radiosim/scenarios/startup.txt" \
    >"$UNIT/radiosim.out" 2>&1 &
  SIM=$!
  for _ in $(seq 100); do grep -q port "$UNIT/radiosim.out" 2>/dev/null && break; sleep 0.1; done
fi
"$ROOT/sidecar" start "$UNIT"
shot start-opening-logo
for _ in $(seq 100); do grep -aq '^st 3 ev 2 -> 3' "$UNIT/SD_CtrlMain.sdlog" 2>/dev/null && break; sleep 0.1; done
echo "controller states:"; grep -a '^st ' "$UNIT/SD_CtrlMain.sdlog" | cut -c1-40
"$ROOT/sidecar" stop "$UNIT" &
STOP=$!
for _ in $(seq 100); do xwininfo -display "$DISPLAY" -name Ending >/dev/null 2>&1 && break; sleep 0.05; done
sleep 0.3
shot stop-ending-logo
wait $STOP
