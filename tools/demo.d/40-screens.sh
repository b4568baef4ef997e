#!/usr/bin/env bash
# Screens: a unit with radiosim walking through every screen the radio can
# select and their key pages (tools/radiosim/scenarios/screens.txt); one
# screenshot per step, taken once the display manager's trace shows the
# step's mode word and the screen has settled; radiosim waits for go.NN
# before the next step.  Steps whose screens draw only their background so
# far may look like the step before (listed in SAME).
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
unit_new demo-screens
unit_radiosim "$ROOT/tools/radiosim/scenarios/screens.txt"
unit_start

names=(worldmap worldmap-sub1 worldmap-setinfo worldmap-back worldmap-zone worldmap-lonlat
       worldmap-again scope-single scope-single-marker scope-dual scope-window scope-window-marker
       scope-single-sub afscope logbook logbook-func2 logbook-check logbook-func2-again
       logbook-list logbook-files logbook-list-again tempswr rotator rotator-page1 rotator-page2
       memch memch-load memch-list memch-save menu menu-load funcselect bar-hidden menu-keys
       cwtrainer worldmap-last after-suspend)
SAME=""
for i in "${!names[@]}"; do
  # The trace starts with the logo's line; step i adds line i + 2.
  for _ in $(seq 600); do
    n=$(grep -ac '^MODE ' "$WD/SD_IndMain.sdlog" 2>/dev/null || true)
    [ "${n:-0}" -ge $((i + 2)) ] && break
    sleep 0.1
  done
  SAME_OK=0
  case " $SAME " in *" ${names[$i]} "*) SAME_OK=1 ;; esac
  SAME_OK=$SAME_OK shot "screens-$(printf %02d "$i")-${names[$i]}"
  : >"$WD/go.$(printf %02d "$i")"
done
wait "$SIM" || true
SIM=
