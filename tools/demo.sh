#!/usr/bin/env bash
# The demo walk: runs each step in tools/demo.d in order.  Called by
# ./sidecar demo with BUILD (the release build folder), OUT (the output folder)
# and DISPLAY set.  Each step leaves its screenshots as PNG files in $OUT/screens.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ROOT=$(cd "$HERE/.." && pwd)
export BUILD OUT
mkdir -p "$OUT/screens"

# Screenshot of the whole X screen (or one window) as PNG: shot NAME [WINDOW]
shot() {
  local name=$1 win=${2:-root}
  xwd -silent -display "$DISPLAY" $([ "$win" = root ] && echo -root || echo -id "$win") \
    | convert xwd:- "$OUT/screens/$name.png"
  echo "screenshot: $OUT/screens/$name.png"
}
export -f shot

for step in "$HERE"/demo.d/*.sh; do
  [ -f "$step" ] || continue
  echo "== demo step: $(basename "$step")"
  bash "$step"
done
