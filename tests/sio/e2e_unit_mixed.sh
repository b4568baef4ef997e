#!/usr/bin/env bash
# The whole unit (OpeningRogo, TimerHandler, CtrlMain with the real serial link
# and display manager) against radiosim playing every frame kind with line
# noise, split frames, bad checksums and unknown bytes between the groups.
# The display manager traces each frame it fetches ("RX cc len bcc" in
# SD_IndRecv.sdlog, switched on by trace.recv in Platform.conf); the frames it
# received must be exactly radiosim's valid frames, in order.
#   usage: e2e_unit_mixed.sh BUILD ROOT
set -euo pipefail
BUILD=$(cd "$1" && pwd) ROOT=$(cd "$2" && pwd)
export BUILD
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY"; exit 1; }
. "$ROOT/tools/unit_lib.sh"
unit_new sio-e2e
echo "trace.recv = 1" >>"$WD/Platform.conf"
unit_radiosim --log "$WD/radio.log" "$ROOT/tools/radiosim/scenarios/mixed.txt"
unit_start
# radiosim ends by itself once the scenario has been played.
for _ in $(seq 1200); do kill -0 "$SIM" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$SIM" 2>/dev/null; then echo "radiosim did not finish its scenario"; exit 1; fi
SIM=
# Give the display manager time to fetch the last frames, then stop the unit.
# TX lines: time, "TX", the frame's bytes, and sometimes a note such as "split".
want=$(awk '$2 == "TX" { n = 0; for (i = 3; i <= NF && $i ~ /^[0-9a-f][0-9a-f]$/; i++) { n++; last = $i }
                        printf "%s %d %s\n", $3, n, last }' "$WD/radio.log")
got=
for _ in $(seq 100); do
  got=$(grep -a '^RX ' "$WD/SD_IndRecv.sdlog" 2>/dev/null | awk '{ printf "%s %d %s\n", $2, $3, $4 }' || true)
  [ "$(wc -l <<<"$got")" -ge "$(wc -l <<<"$want")" ] && break
  sleep 0.1
done
unit_stop || { echo "unit did not stop cleanly"; exit 1; }
if [ "$want" != "$got" ]; then
  echo "frames sent by radiosim (cmd length checksum) and frames fetched by the display manager differ:"
  diff <(echo "$want") <(echo "$got") | head -40
  exit 1
fi
grep -q ' RX 01 .* ok$' "$WD/radio.log" || { echo "no valid version frame from the unit"; exit 1; }
if grep -q ' RX .* bad$' "$WD/radio.log"; then echo "the unit sent a frame with a bad checksum"; exit 1; fi
echo "e2e unit mixed stream: $(wc -l <<<"$want") frames delivered exactly and in order"
