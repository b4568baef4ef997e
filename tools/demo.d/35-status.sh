#!/usr/bin/env bash
# Status strip (Area A): a unit whose card carries a city list (the import
# pop-up after synchronisation), with a local zone, a second zone and a
# count-down running; both receivers' fields from the radio, first in the
# blue colour scheme, then in the orange one.  States the demo radio cannot
# bring about (GPS icon, alarm) are drawn by tools/statusshot with the same
# drawing code.
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
unit_new demo-status
"$BUILD/tools/statusset/status-settings" "$WD" --l1 "TOKYO,32400,0,2" --l2 "NEW YORK,-18000,1,32" --countdown 900
mkdir -p "$WD/card"
printf '2\t3\tGermany\r\n1\t0\t"Japan"\r\n2\t0\tFrance\r\n' >"$WD/card/HXA_COUNTRY.txt"
cat >"$WD/scenario.txt" <<SCN
pace line
wait-version 60
status s1=2 color=1 modeA=2 freqA=14074000 freqB=7040000 vfomodeB=10 flag=0:88 flag=1:1A flag=2:A0 flag=8:8A flag=10:11 flag=11:83 flag=12:50
scope 0x03 noise=8 carrier=0.25:60 carrier=0.6:40:0.05
wait-file $WD/step2 60 every=400
status color=4
sleep 400
status color=4
wait-file $WD/step3 60 every=400
quit
SCN
unit_radiosim "$WD/scenario.txt"
unit_start
strip() { convert "$OUT/screens/$1.png" -crop 800x96+0+0 +repage "$OUT/screens/$1-strip.png"; }
probe() { convert "$OUT/screens/$1.png" -format "%[fx:int(255*p{600,85}.r)],%[fx:int(255*p{600,85}.g)],%[fx:int(255*p{600,85}.b)]" info:; }
for _ in $(seq 60); do
  SAME_OK=1 shot status-import >/dev/null  # until the pop-up shows
  [ "$(probe status-import)" = "18,41,77" ] && break
  sleep 0.25
done
sleep 0.5
SAME_OK=1 shot status-import
strip status-import
sleep 6  # the pop-up goes after five ticks
shot status-blue
strip status-blue
touch "$WD/step2"
sleep 2
shot status-orange
strip status-orange
touch "$WD/step3"
unit_stop
shotx() {
  "$BUILD/tools/statusshot/status-shot" "$OUT/screens/$1.xpm" "${@:2}"
  convert "$OUT/screens/$1.xpm" "$OUT/screens/$1.png"
  rm -f "$OUT/screens/$1.xpm"
  echo "screenshot: $OUT/screens/$1.png"
}
shotx status-gps-countdown --mode 1 --gps --countdown 299 --tx
shotx status-alarm-orange --mode 3 --gps --alarm
