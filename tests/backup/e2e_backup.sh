#!/usr/bin/env bash
# Menu and memory backups end to end: the whole unit against radiosim
# (scenario tools/radiosim/scenarios/backup.txt).  radiosim saves its menu
# and memory bank to the card, changes them, loads them back and must find
# them equal to the saved ones; the card files must have their sizes
# (N + 2, L + 3, 1287 for the tags).  Then the menu file is cut short and
# the memory file made longer than it announces: both loads are refused and
# no load data reaches the radio.
#   usage: e2e_backup.sh BUILD ROOT
set -euo pipefail
BUILD=$(cd "$1" && pwd) ROOT=$(cd "$2" && pwd)
export BUILD
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY"; exit 1; }
. "$ROOT/tools/unit_lib.sh"
unit_new backup-e2e
mkdir -p "$WD/card"
LOG="$WD/radio.log"
unit_radiosim --log "$LOG" "$ROOT/tools/radiosim/scenarios/backup.txt"
unit_start
fail() { echo "$1"; echo "--- radio log (BANK lines)"; grep BANK "$LOG" || true; exit 1; }
for _ in $(seq 900); do
  grep -q "BANK memory equal" "$LOG" 2>/dev/null && break
  kill -0 "$SIM" 2>/dev/null || break
  sleep 0.1
done
grep -q "BANK menu equal" "$LOG" || fail "menu bank not equal after the round trip"
grep -q "BANK memory equal" "$LOG" || fail "memory bank not equal after the round trip"
size() { stat -c %s "$1"; }
[ "$(size "$WD/card/menu/Menu000.mep")" = 122 ] || fail "menu file size"
[ "$(size "$WD/card/memCh/MemCh000.mcl")" = $((99 * 23 + 3)) ] || fail "memory file size"
[ "$(size "$WD/card/memChTag/MemCh000.mcltag")" = 1287 ] || fail "tag file size"
# Spoil the files: the menu file truncated, the memory file over-long.
truncate -s 100 "$WD/card/menu/Menu000.mep"
head -c 40 /dev/zero >>"$WD/card/memCh/MemCh000.mcl"
mark=$(wc -l <"$LOG")
touch "$WD/bad.go"
for _ in $(seq 600); do kill -0 "$SIM" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$SIM" 2>/dev/null; then fail "radiosim did not finish its scenario"; fi
wait "$SIM" || fail "radiosim ended with status $?"
SIM=
unit_stop || fail "unit did not stop cleanly"
after=$(tail -n +"$((mark + 1))" "$LOG")
grep -q "BANK menu load answer 16" <<<"$after" || fail "truncated menu file not refused with 16"
grep -q "BANK memory load answer 16" <<<"$after" || fail "over-long memory file not refused with 16"
# Only the refusals went out: no load data frame after the files were spoiled.
if grep -E ' RX (35 [^0]|35 0[02-9a-f]|3d [^0]|3d 00 [^0]|3d 00 0[02-9a-f])' <<<"$after"; then
  fail "load data sent for a spoiled file"
fi
grep -a "BANK\| RX 3[45cd]" "$LOG" | cut -c1-90
echo "e2e backup: round trip equal for menu and memory; spoiled files refused with nothing sent"
