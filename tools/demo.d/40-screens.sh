#!/usr/bin/env bash
# Screens: a unit with radiosim walking through every screen the radio can
# select and their key pages (tools/radiosim/scenarios/screens.txt); one
# screenshot per step, taken once the display manager's trace shows the
# step's mode word.
set -euo pipefail
WD=$(mktemp -d "${TMPDIR:-/tmp}/demo-screens.XXXXXX")
SIM=
cleanup() {
  BUILD=$BUILD bash "$ROOT/tools/unit.sh" stop "$WD" >/dev/null 2>&1 || true
  [ -n "$SIM" ] && kill "$SIM" 2>/dev/null || true
  rm -rf "$WD"
}
trap cleanup EXIT
"$BUILD/tools/sidecar-init" "$WD" >/dev/null
(cd "$WD" && exec "$BUILD/tools/radiosim/radiosim" --system-file "$WD" \
  "$ROOT/tools/radiosim/scenarios/screens.txt" >"$WD/radiosim.out" 2>&1) &
SIM=$!
for _ in $(seq 100); do grep -q port "$WD/radiosim.out" 2>/dev/null && break; sleep 0.1; done
bash "$ROOT/tools/unit.sh" start "$WD"

names=(worldmap worldmap-sub1 worldmap-setinfo worldmap-back worldmap-zone worldmap-lonlat
       worldmap-again scope-single scope-single-marker scope-dual scope-window scope-window-marker
       scope-single-sub afscope logbook logbook-func2 logbook-check logbook-func2-again
       logbook-list logbook-files logbook-list-again tempswr rotator rotator-page1 rotator-page2
       memch memch-load memch-list memch-save menu menu-load funcselect bar-hidden menu-keys
       cwtrainer worldmap-last after-suspend)
for i in "${!names[@]}"; do
  # The trace starts with the logo's line; step i adds line i + 2.
  for _ in $(seq 600); do
    n=$(grep -ac '^MODE ' "$WD/SD_IndMain.sdlog" 2>/dev/null || true)
    [ "${n:-0}" -ge $((i + 2)) ] && break
    sleep 0.1
  done
  sleep 0.5  # the areas draw on their own threads
  shot "screens-$(printf %02d "$i")-${names[$i]}"
  : >"$WD/go.$(printf %02d "$i")"
done
wait "$SIM" || true
SIM=
