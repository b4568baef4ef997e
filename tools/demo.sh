#!/usr/bin/env bash
# The demo walk: runs each step in tools/demo.d in order.  Called by
# ./sidecar demo with BUILD (the release build folder), OUT (the output folder)
# and DISPLAY set.  Each step leaves its screenshots as PNG files in $OUT/screens.
#
# Steps never take a picture after a fixed sleep: they wait for the unit's
# traces (the controller's states, the display manager's mode words, the
# frames it received), then for the screen to settle (two captures in a row
# alike), and `shot` refuses a picture identical to the step's previous one
# unless told that it may be (SAME_OK=1).  Problems are listed in
# $OUT/problems.txt and make the demo fail at the end.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ROOT=$(cd "$HERE/.." && pwd)
export BUILD OUT
mkdir -p "$OUT/screens"

# Raw capture of the whole X screen to stdout.
capture() { xwd -silent -display "$DISPLAY" -root; }
export -f capture

# Waits until two captures 0.25 s apart are alike (at most SETTLE_MAX
# seconds, default 10): the drawing threads have finished.
settle() {
  local prev="" cur i max=$(( ${SETTLE_MAX:-10} * 4 ))
  for i in $(seq "$max"); do
    cur=$(capture | md5sum | cut -d' ' -f1)
    [ "$cur" = "$prev" ] && return 0
    prev=$cur
    sleep 0.25
  done
  echo "demo: the screen did not settle within ${SETTLE_MAX:-10}s" | tee -a "$OUT/problems.txt" >&2
  return 1
}
export -f settle

# Screenshot of the settled screen as PNG: shot NAME.  Fails when it equals
# the previous shot of the step (SAME_OK=1 allows it).
LAST_SHOT_SUM=""
LAST_SHOT_NAME=""
shot() {
  local name=$1 raw sum
  settle || true
  raw=$(mktemp)
  capture >"$raw"
  sum=$(md5sum <"$raw" | cut -d' ' -f1)
  convert xwd:- "$OUT/screens/$name.png" <"$raw"
  rm -f "$raw"
  echo "screenshot: $OUT/screens/$name.png"
  if [ "${SAME_OK:-0}" != 1 ] && [ -n "${LAST_SHOT_SUM:-}" ] && [ "$sum" = "${LAST_SHOT_SUM:-}" ]; then
    echo "demo: $name shows the same picture as ${LAST_SHOT_NAME:-}" | tee -a "$OUT/problems.txt" >&2
  fi
  LAST_SHOT_SUM=$sum
  LAST_SHOT_NAME=$name
}
export -f shot

# Waits until FILE has at least N lines matching the regex RE (grep -E):
# wait_lines FILE RE N [SECONDS]
wait_lines() {
  local file=$1 re=$2 n=$3 secs=${4:-60} i c
  for i in $(seq $((secs * 10))); do
    c=$(grep -acE "$re" "$file" 2>/dev/null || true)
    [ "${c:-0}" -ge "$n" ] && return 0
    sleep 0.1
  done
  echo "demo: $file: fewer than $n lines like /$re/ after ${secs}s" >&2
  return 1
}
export -f wait_lines

rm -f "$OUT/problems.txt"
failed=0
for step in "$HERE"/demo.d/*.sh; do
  [ -f "$step" ] || continue
  echo "== demo step: $(basename "$step")"
  bash "$step" || { echo "demo: step $(basename "$step") failed" | tee -a "$OUT/problems.txt" >&2; failed=1; }
done
if [ -s "$OUT/problems.txt" ]; then
  echo "== demo problems:"
  cat "$OUT/problems.txt"
  exit 1
fi
