#!/usr/bin/env bash
# Rotator: gpssim gives the unit its station position (a fix near Tokyo, the
# capture played in a loop), radiosim turns the rotator on its great-circle
# map (tools/radiosim/scenarios/rotator.txt) with a target point set for the
# bearing line, the zone clocks of two zones, memory tags typed by synthetic
# key events (xkeys) on the split page and on the map, a base direction of
# south and the other colour sets; one screenshot per step.
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
XK="$BUILD/tools/xkeys/xkeys"
unit_new demo-rotator
"$BUILD/tools/statusset/status-settings" "$WD" --l1 "TOKYO,32400,0,2" --l2 "LONDON,0,0,34"
printf 'rotator.target = 51.51,-0.13\n' >>"$WD/Platform.conf"
(cd "$WD" && exec "$BUILD/tools/gpssim/gpssim" --loop --lead 0 --system-file "$WD" \
  "$ROOT/tests/gps/captures/talkers.nmea" >"$WD/gpssim.out" 2>&1) &
GPS=$!
trap 'kill $GPS 2>/dev/null || true; unit_cleanup' EXIT
# radiosim rewrites System_File too: start it once gpssim has written its port.
for _ in $(seq 100); do grep -q port "$WD/gpssim.out" 2>/dev/null && break; sleep 0.1; done
unit_radiosim "$ROOT/tools/radiosim/scenarios/rotator.txt"
unit_start
# The display manager's mode words so far, and a wait for a new one.
mode_lines() { grep -ac '^MODE ' "$WD/SD_IndMain.sdlog" 2>/dev/null || true; }
wait_mode_after() {
  for _ in $(seq 300); do
    grep -a '^MODE ' "$WD/SD_IndMain.sdlog" 2>/dev/null | tail -n +$(($1 + 1)) | grep -q "^MODE $2" && return 0
    sleep 0.1
  done
  echo "mode $2 not reached"
  return 1
}
seen=0
names=(rotator-map-north rotator-map-east rotator-map-overturn rotator-map-preset rotator-split
       rotator-split-memory rotator-map-memory rotator-map-base-south rotator-map-set-c rotator-map-set-b)
for i in "${!names[@]}"; do
  # The map needs the station position: the GPS task saves it once it has a fix.
  if [ "$i" -eq 0 ]; then
    for _ in $(seq 300); do grep -q SET "$WD/clock_set.log" 2>/dev/null && break; sleep 0.1; done
  fi
  # A step that changes the page: wait for its mode word first.
  case "${names[$i]}" in
    rotator-split-memory) wait_mode_after "$seen" 03850002 ;;
    rotator-map-memory) wait_mode_after "$seen" 03850102 ;;
  esac
  sleep 2
  # Memory tags typed into the memory the radio selected (kept with Return).
  case "${names[$i]}" in
    rotator-split-memory)
      "$XK" --window IndAreaB --delay 40 EU '{Return}'
      "$XK" --window IndAreaB --delay 40 ROPE ;;
    rotator-map-memory)
      "$XK" --window IndAreaBC --delay 40 'JA/VK' '{Return}' '{BackSpace}' '{BackSpace}' ZL ;;
  esac
  shot "rotator-$(printf %02d "$i")-${names[$i]}"
  seen=$(mode_lines)
  : >"$WD/go.$(printf %02d "$i")"
done
wait "$SIM" || true
SIM=
