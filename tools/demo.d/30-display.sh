#!/usr/bin/env bash
# Display manager: a unit with radiosim announcing the band scope; shows the
# start-up logo, then the five areas after synchronisation.
set -euo pipefail
WD=$(mktemp -d "${TMPDIR:-/tmp}/demo-display.XXXXXX")
trap 'BUILD=$BUILD bash "$ROOT/tools/unit.sh" stop "$WD" >/dev/null 2>&1 || true; kill $SIM 2>/dev/null || true; rm -rf "$WD"' EXIT
"$BUILD/tools/sidecar-init" "$WD" >/dev/null
"$BUILD/tools/radiosim/radiosim" --system-file "$WD" "$ROOT/tools/radiosim/scenarios/startup.txt" \
  >"$WD/radiosim.out" 2>&1 &
SIM=$!
for _ in $(seq 100); do grep -q port "$WD/radiosim.out" 2>/dev/null && break; sleep 0.1; done
bash "$ROOT/tools/unit.sh" start "$WD"
sleep 0.3
shot display-logo
sleep 4
shot display-bandscope
