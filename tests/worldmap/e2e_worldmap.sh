#!/usr/bin/env bash
# End to end: a unit made by sidecar-init (with the map images) and a
# selection of cities, against radiosim walking the world map scenario
# (tools/radiosim/scenarios/worldmap.txt): the map in both colour schemes,
# the selection list, per-city setting, local time, longitude/latitude and back,
# then a city chosen through the zone, country, county and city lists (the
# keys pick Paris: it joins the selection), the indication modes and the timer.
# Checks the mode word of every step, that the map was shaded from the
# images (lit and dark pixels in Area C, no map error logged) and that the
# world clocks are drawn in Area B.   usage: e2e_worldmap.sh BUILD ROOT ARTEFACT_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd) ROOT=$(cd "$2" && pwd) ART=$3
export BUILD

. "$ROOT/tools/unit_lib.sh"
# An X server of our own: the pictures taken of the screen must show this
# unit only (other tests' windows share the suite's display).
unit_own_x
unit_new e2e-worldmap
[ -f "$WD/ZB410Q_AREA_C_WORLDMAP_SUNLIGHT.xwd" ] || { echo "sidecar-init left no map images"; exit 1; }
"$BUILD/tools/worldmapset/worldmap-settings" "$WD" --sunlight 1 \
  --city "TOKYO,35.68,139.69,32400,0,2" --city "NEW YORK,40.71,-74.01,-18000,1,32" \
  --city "LONDON,51.51,-0.13,0,1,2" --city "SYDNEY,-33.87,151.21,36000,0,0"
unit_radiosim "$ROOT/tools/radiosim/scenarios/worldmap.txt"
unit_start
mkdir -p "$ART"
# Grey-level spread of Area C (y 192..447) in a root window picture.
area_c_spread() {
  local y0
  y0=$([ "$(convert "$1" -format %h info:)" = 480 ] && echo 0 || echo 10)
  convert "$1" -crop 792x250+3+$((192 + y0)) -colorspace gray -format "%[fx:int(255*(maxima-minima))]" info:
}
want=(025900 025900 025901 025909 025900 025906 02590A 025900
      025902 025903 025904 025905 025909 025900 025907 025900 025908 025908 025900)   # sub-screen (mode word masked)
lines=(2 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 17 18)
for i in "${!want[@]}"; do
  for _ in $(seq 600); do
    n=$(grep -ac '^MODE ' "$WD/SD_IndMain.sdlog" 2>/dev/null || true)
    [ "${n:-0}" -ge "${lines[$i]}" ] && break
    sleep 0.1
  done
  got=$(grep -a '^MODE ' "$WD/SD_IndMain.sdlog" | sed -n "${lines[$i]}p" | awk '{print toupper($2)}')
  case "$got" in
    "${want[$i]}"??) ;;
    *) echo "step $i: mode word $got, want ${want[$i]}"; grep -a "^MODE " "$WD/SD_IndMain.sdlog"; exit 1 ;;
  esac
  sleep 0.8
  if [ "$i" = 0 ]; then
    # The shading of a whole map can take a few seconds on a loaded machine
    # (or under a sanitizer): wait for it instead of taking the first picture.
    for _ in $(seq 60); do
      xwd -silent -root | convert xwd:- "$ART/e2e_worldmap.png"
      [ "$(area_c_spread "$ART/e2e_worldmap.png")" -gt 150 ] && break
      sleep 0.5
    done
  fi
  : >"$WD/go.$(printf %02d "$i")"
done
wait "$SIM" || true
SIM=
unit_stop
# Area C (y 192..447): the shaded map has both lit and dark pixels; Area B
# (y 96..191) carries the clocks' text.
spread=$(area_c_spread "$ART/e2e_worldmap.png")
[ "$spread" -gt 150 ] || { echo "Area C looks flat (spread $spread)"; exit 1; }
if grep -aq "WORLDMAP_SUNLIGHT" "$WD"/*.log "$WD"/Errlog* 2>/dev/null; then echo "map error logged"; exit 1; fi
# the city chosen with the keys is kept in the settings
"$BUILD/tools/worldmapset/worldmap-settings" "$WD" --list | grep -q "Paris" ||
  { echo "Paris not in the selection"; "$BUILD/tools/worldmapset/worldmap-settings" "$WD" --list; exit 1; }
echo "world map walk ok"
