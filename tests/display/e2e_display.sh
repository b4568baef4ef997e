#!/usr/bin/env bash
# End to end with the real programs: OpeningRogo, TimerHandler and CtrlMain
# (with the real display manager) against radiosim on a pseudo-terminal.
# Checks the version frame (twice, ~100 ms apart), that the unit synchronises
# on the first status frame and shows the band scope it announces, and keeps
# a screenshot of the five areas.   usage: e2e_display.sh BUILD ROOT ARTEFACT_DIR
set -euo pipefail
BUILD=$(cd "$1" && pwd) ROOT=$(cd "$2" && pwd) ART=$3
export BUILD

. "$ROOT/tools/unit_lib.sh"
# An X server of our own: the pictures taken of the screen must show this
# unit only (other tests' windows share the suite's display).
unit_own_x
unit_new e2e-display
cat >"$WD/scenario.txt" <<'SCN'
pace fast
wait-version 60
# before the first status frame: dropped
scope 0x03 noise=8
status s1=2 color=2 freqA=14074000 freqB=7040000 dinfo2=5
sleep 1500
status s1=2
sleep 4000
quit
SCN
unit_radiosim --log "$WD/radio.log" "$WD/scenario.txt"
unit_start
for _ in $(seq 300); do [ "$(grep -c ' RX 01' "$WD/radio.log" 2>/dev/null)" -ge 2 ] && break; sleep 0.1; done
mkdir -p "$ART"
probe() { convert "$ART/e2e_display.png" -format "%[fx:int(255*p{$1,$2}.r)],%[fx:int(255*p{$1,$2}.g)],%[fx:int(255*p{$1,$2}.b)]" info:; }
# The windows start at y 0 on a 480-line screen, else 10 lines down.
y0() { [ "$(convert "$ART/e2e_display.png" -format %h info:)" = 480 ] && echo 0 || echo 10; }
# The areas draw on their own threads: take screenshots until both probes
# show the band scope (Area C's trace field, Area A's background), for up to 30 s.
fail=1
for _ in $(seq 60); do
  xwd -silent -root -display "$DISPLAY" | convert xwd:- "$ART/e2e_display.png"
  Y0=$(y0)
  if [ "$(probe 401 $((Y0 + 232)))" = "14,22,48" ] && [ "$(probe 790 $((Y0 + 85)))" = "25,25,112" ]; then fail=0; break; fi
  sleep 0.5
done
[ $fail = 0 ] || echo "band scope not shown: area C $(probe 401 $((Y0 + 232))), area A $(probe 790 $((Y0 + 85)))"
mapfile -t v < <(grep ' RX 01' "$WD/radio.log" | awk '{print $1}')
[ "${#v[@]}" -ge 2 ] || { echo "version frame seen ${#v[@]} times"; fail=1; }
if [ "${#v[@]}" -ge 2 ]; then
  awk -v a="${v[0]}" -v b="${v[1]}" 'BEGIN { d = b - a; exit !(d >= 0.08 && d < 1.0) }' ||
    { echo "version frames ${v[0]} ${v[1]} not ~100 ms apart"; fail=1; }
fi
unit_stop || { echo "stop failed"; fail=1; }
[ $fail = 0 ] || { cat "$WD/radio.log" | head -20; exit 1; }
echo "e2e display: ok"
