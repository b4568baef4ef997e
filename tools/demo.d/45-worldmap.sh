#!/usr/bin/env bash
# World map: the day/night map with city marks and labels and the world
# clocks in Area B, in the blue and the yellow colour scheme, then the
# world map's sub-screens: selection list, per-city setting, local time,
# latitude/longitude, the zone, country, county and city lists choosing
# Paris, the indication modes and the timer.  The day/night map at other times of year (both
# schemes) is drawn by tools/worldmapshot with the same shading code.
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
unit_new demo-worldmap
"$BUILD/tools/worldmapset/worldmap-settings" "$WD" --sunlight 1 \
  --city "TOKYO,35.68,139.69,32400,0,2" --city "NEW YORK,40.71,-74.01,-18000,1,32" \
  --city "LONDON,51.51,-0.13,0,1,2" --city "SYDNEY,-33.87,151.21,36000,0,0" \
  --city "HONOLULU,21.31,-157.86,-36000,0,32" --city "CAPE TOWN,-33.92,18.42,7200,0,0" \
  --city "SAO PAULO,-23.55,-46.63,-10800,0,0" --city "DELHI,28.61,77.21,19800,0,0" \
  --city "MOSCOW,55.76,37.62,10800,0,0" --city "ANCHORAGE,61.22,-149.90,-32400,1,0"
# (the walk adds Paris from the reference tables as the eleventh)
unit_radiosim "$ROOT/tools/radiosim/scenarios/worldmap.txt"
unit_start

names=(worldmap-blue worldmap-yellow worldmap-list worldmap-citysetting worldmap-back worldmap-localtime
       worldmap-lonlat worldmap-again worldmap-zones worldmap-countries worldmap-counties worldmap-cities
       worldmap-cityadded worldmap-withparis worldmap-modes worldmap-back2 worldmap-timer worldmap-timerrun
       worldmap-end)
# lines of the display manager's mode trace expected at each step (the
# colour change and the timer's start keep the mode word)
lines=(2 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 17 18)
for i in "${!names[@]}"; do
  for _ in $(seq 600); do
    n=$(grep -ac '^MODE ' "$WD/SD_IndMain.sdlog" 2>/dev/null || true)
    [ "${n:-0}" -ge "${lines[$i]}" ] && break
    sleep 0.1
  done
  sleep 0.8
  shot "worldmap-$(printf %02d "$i")-${names[$i]}"
  : >"$WD/go.$(printf %02d "$i")"
done
wait "$SIM" || true
SIM=
for t in "2026-06-21T09:00" "2026-12-21T15:00"; do
  for c in 2 4; do
    "$BUILD/tools/worldmapshot/worldmapshot" "$WD" "$t" "$c" "$OUT/screens/worldmap-day-${t%%T*}-c$c.ppm"
    convert "$OUT/screens/worldmap-day-${t%%T*}-c$c.ppm" "$OUT/screens/worldmap-day-${t%%T*}-c$c.png"
    rm -f "$OUT/screens/worldmap-day-${t%%T*}-c$c.ppm"
  done
done
unit_stop
