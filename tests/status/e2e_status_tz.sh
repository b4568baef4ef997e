#!/usr/bin/env bash
# The unit's clocks do not depend on the host's time zone: the unit runs
# twice against radiosim, under two different TZ values, with a local zone
# nine hours east and a second zone five hours west with daylight saving;
# the clock region of the status strip must give the same pixels.  Minutes
# only, so both runs fall in the same minute unless a minute turns between
# them (then the pair is taken again).
#   usage: e2e_status_tz.sh BUILD ROOT ARTEFACT_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd) ROOT=$(cd "$2" && pwd) ART=$3
export BUILD

. "$ROOT/tools/unit_lib.sh"
# An X server of our own: the pictures taken of the screen must show this
# unit only (other tests' windows share the suite's display).
unit_own_x
mkdir -p "$ART"

probe() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:; }

# One run under TZ=$1; leaves the clock region in $ART/tz-$2.png and the
# UTC minute it was taken in in $MINUTE.
run_once() {
  local tz=$1 tag=$2
  unit_new "e2e-status-$tag"
  "$BUILD/tools/statusset/status-settings" "$WD" --l1 "TOKYO,32400,0,0" --l2 "NEW YORK,-18000,1,32"
  cat >"$WD/scenario.txt" <<'SCN'
pace fast
wait-version 60
repeat 60
status s1=2 color=1 modeA=2 freqA=14074000 freqB=7040000
sleep 400
end
quit
SCN
  unit_radiosim "$WD/scenario.txt"
  TZ=$tz unit_start
  local ok=1
  for _ in $(seq 60); do
    xwd -silent -root -display "$DISPLAY" | convert xwd:- "$ART/tz-$tag-full.png"
    # The clock panel of the blue scheme is drawn.
    if [ "$(probe "$ART/tz-$tag-full.png" 600 85)" = "18,41,77" ]; then ok=0; break; fi
    sleep 0.5
  done
  local m1 m2
  m1=$(date -u +%H%M)
  sleep 1.2  # a tick after the minute was read
  xwd -silent -root -display "$DISPLAY" | convert xwd:- -crop 190x88+595+12 +repage "$ART/tz-$tag.png"
  m2=$(date -u +%H%M)
  unit_stop || { echo "stop failed"; ok=1; }
  kill "$SIM" 2>/dev/null || true
  SIM=
  rm -rf "$WD"
  WD=
  [ $ok = 0 ] || { echo "status strip not drawn under TZ=$tz: $(probe "$ART/tz-$tag-full.png" 600 85)"; return 1; }
  [ "$m1" = "$m2" ] && MINUTE=$m1 || MINUTE="turned"
}

for attempt in 1 2 3; do
  run_once Pacific/Auckland a
  ma=$MINUTE
  run_once America/Los_Angeles b
  mb=$MINUTE
  [ "$ma" = "$mb" ] && [ "$ma" != turned ] || { echo "minute turned between the runs ($ma, $mb): again"; continue; }
  ae=$(compare -metric AE "$ART/tz-a.png" "$ART/tz-b.png" null: 2>&1 || true)
  [ "$ae" = 0 ] || { echo "clock pixels differ between the time zones: $ae pixels"; exit 1; }
  # Not an empty picture: the clock texts are there.
  colours=$(convert "$ART/tz-a.png" -format %k info:)
  [ "$colours" -gt 3 ] || { echo "clock region looks empty ($colours colours)"; exit 1; }
  echo "e2e status tz: ok"
  exit 0
done
echo "could not take both runs within one minute"
exit 1
