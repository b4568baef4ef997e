#!/usr/bin/env bash
# Display manager: a unit with radiosim announcing the band scope; shows the
# start-up logo, then the five areas after synchronisation.
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
unit_new demo-display
unit_radiosim "$ROOT/tools/radiosim/scenarios/startup.txt"
unit_start
sleep 0.3
shot display-logo
sleep 4
shot display-bandscope
