#!/usr/bin/env bash
# The logbook end to end: a unit against radiosim (scenario logbook.txt) on
# the X display; QSOs typed by synthetic X key events into the panel.
#  1. three QSOs (the second's prefix taken from the prefix list, the third
#     a duplicate: the list opens, Return logs it anyway), then CtrlMain
#     killed with SIGKILL: LogBookInit.ini holds all three.
#  2. a fresh start reads them back; one is edited, one deleted (Ctrl+Delete,
#     Return), the log saved to the card as ADIF under a typed name without
#     extension, loaded again (after the question), and both the card file and
#     LogBookInit.ini hold the records.
# Usage: logbook_e2e.sh ROOT BUILD   (exit 77: no Xvfb)
set -euo pipefail
ROOT=$1
BUILD=$2
export ROOT BUILD
command -v Xvfb >/dev/null || { echo "no Xvfb"; exit 77; }
. "$ROOT/tools/unit_lib.sh"
# An X server of our own: the keys must reach this unit's windows only.
unit_own_x
XK="$BUILD/tools/xkeys/xkeys"

fail() { echo "FAIL: $*"; exit 1; }
wait_mode() { unit_wait_mode "$1" 0.7 || fail "mode $1 not reached"; }
ini() { find "$WD" -name LogBookInit.ini | head -1; }
ini_count() { od -An -tu4 -j21 -N4 "$(ini)" | tr -d ' '; }
calls() { grep -ao "$1" "$2" | wc -l; }
keys() { "$XK" --delay 40 "$@"; sleep 0.3; }
go() { : >"$WD/go.$1"; }

unit_new logbook-e2e
trap unit_cleanup EXIT  # (ends the own X server too)
unit_radiosim "$ROOT/tools/radiosim/scenarios/logbook.txt"
unit_start
wait_mode 02590000
go 00
wait_mode 01f50000
keys w1aw '{Return}' '{Return}' '{Return}' '{Return}' first '{Return}'
# The second through the prefix list: Control+P lists the entries of the
# proposed prefix (K), Down and Return take the second (K0).
keys k1abc '{Return}' '{C-p}' '{Down}' '{Return}' '{Return}' '{Return}' '{Return}' second '{Return}'
# The duplicate: the first Return opens the list, the second logs it.
keys w1aw '{Return}' '{Return}' '{Return}' '{Return}' '{Return}' third '{Return}'
[ -n "$(ini)" ] || fail "no LogBookInit.ini"
[ "$(ini_count)" = 3 ] || fail "ini holds $(ini_count) QSOs, want 3"
kill -KILL "$(cat "$WD/run/CtrlMain.pid")"
sleep 0.5
[ "$(ini_count)" = 3 ] || fail "after SIGKILL the ini holds $(ini_count) QSOs"
[ "$(calls W1AW "$(ini)")" = 2 ] || fail "W1AW not twice in the ini"
pfx=$(dd if="$(ini)" bs=1 skip=$((29 + 228 + 35)) count=2 2>/dev/null)
[ "$pfx" = K0 ] || fail "the QSO through the prefix list has prefix '$pfx', want K0"
echo "phase 1: three QSOs kept across SIGKILL"

# Phase 2: start again on the same working directory.
kill "$SIM" 2>/dev/null || true
wait "$SIM" 2>/dev/null || true
SIM=
# The controller is gone: the unit's other programs are ended by their pids.
for p in TimerHandler OpeningRogo; do
  pid=$(cat "$WD/run/$p.pid" 2>/dev/null || true)
  [ -n "$pid" ] && [ ! -f "$WD/run/$p.rc" ] && kill -TERM "$pid" 2>/dev/null || true
done
for p in TimerHandler OpeningRogo CtrlMain; do
  for _ in $(seq 50); do [ -f "$WD/run/$p.rc" ] || [ ! -f "$WD/run/$p.pid" ] && break; sleep 0.1; done
  pid=$(cat "$WD/run/$p.pid" 2>/dev/null || true)
  [ -n "$pid" ] && [ ! -f "$WD/run/$p.rc" ] && kill -KILL "$pid" 2>/dev/null || true
done
sleep 0.5
rm -rf "$WD/run" "$WD"/go.* "$WD/SD_IndMain.sdlog"
unit_radiosim "$ROOT/tools/radiosim/scenarios/logbook.txt"
unit_start
wait_mode 02590000
go 00
wait_mode 01f50000
go 01
wait_mode 01f50004
# Edit the current (last) QSO's remark: Tab to the remark field.
keys '{Tab}' '{Tab}' '{Tab}' '{Tab}' '{Tab}' '{Tab}' '{Tab}' '{Tab}' '{Tab}' '{Tab}' '{Tab}' '{Tab}' \
  '{Tab}' '{Tab}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' edited '{Return}'
grep -aq edited "$(ini)" || fail "edit not in the ini"
[ "$(ini_count)" = 3 ] || fail "after the edit the ini holds $(ini_count) QSOs"
go 02
wait_mode 01f50000
go 03
wait_mode 01f50004
# Edit mode again on the same row: delete it after the question.
keys '{C-Delete}' '{Return}'
[ "$(ini_count)" = 2 ] || fail "after delete the ini holds $(ini_count) QSOs"
grep -aq edited "$(ini)" && fail "the deleted QSO is still in the ini"
go 04
sleep 1
go 05
wait_mode 01f50007
go 06
sleep 1.5
keys fieldday '{Return}'
go 07
sleep 1.5
adi=$(find "$WD" -path '*LogBookExt*' -name 'fieldday.adi' | head -1)
[ -n "$adi" ] || fail "no fieldday.adi on the card"
[ "$(grep -aoi '<call:' "$adi" | wc -l)" = 2 ] || fail "card file lacks the QSOs"
go 08
sleep 1.5
go 09
sleep 1.5
go 10
sleep 1.5
[ "$(ini_count)" = 2 ] || fail "after reload the ini holds $(ini_count) QSOs"
grep -aq K1ABC "$(ini)" || fail "K1ABC lost"
grep -aq W1AW "$(ini)" || fail "W1AW lost"
go 11
wait_mode 01f50000
go 12
wait_mode 01f50001
go 13
wait_mode 01f5000b
go 14
wait_mode 01f50001
keys w1aw
go 15
wait_mode 01f5000c
go 16
echo "phase 2: edit, delete, save as ADIF and reload kept the log"
wait "$SIM" || true
SIM=
unit_stop || true
echo PASS
