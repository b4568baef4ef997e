#!/usr/bin/env bash
# ./sidecar start and stop as an operator meets them: a missing radio port
# refuses the start with the reason; a port that is no serial port lets the
# unit fail while coming up, and start says why (the error log, decoded),
# exits 1 and leaves nothing running; a good start reports the typos of
# Platform.conf, `log` shows them decoded, and stopping twice is fine.
# usage: e2e_unit_start.sh BUILD ROOT
set -euo pipefail
BUILD=$1
ROOT=$2
export BUILD
[ -n "${DISPLAY:-}" ] || { echo "needs DISPLAY"; exit 1; }
. "$ROOT/tools/unit_lib.sh"
unit_new e2e-start
UNIT="bash $ROOT/tools/unit.sh"
fail=0
bad() { echo "FAIL: $*"; fail=1; }
has() { grep -qF -- "$2" <<<"$1" || bad "expected \"$2\" in:"$'\n'"$1"; }
nothing_running() {
  local p
  for p in OpeningRogo TimerHandler CtrlMain; do
    if [ -f "$WD/run/$p.pid" ] && kill -0 "$(cat "$WD/run/$p.pid")" 2>/dev/null && [ ! -f "$WD/run/$p.rc" ]; then
      bad "$p is still running"
    fi
  done
}

# 1. The radio port does not exist: nothing is started.
"$BUILD/tools/sidecar-init" --radio /dev/no-radio-$$ --gps /dev/null "$WD" >/dev/null
rc=0; out=$($UNIT start "$WD" 2>&1) || rc=$?
[ $rc -ne 0 ] || bad "start with a missing radio port exited 0"
has "$out" "the radio port /dev/no-radio-$$ does not exist"
has "$out" "not started"
[ ! -f "$WD/run/CtrlMain.pid" ] || bad "a program was started"
echo "$out"

# 2. A port that is no serial port: the serial link fails while the unit
# comes up; start waits for the controller, tells why and stops the rest.
"$BUILD/tools/sidecar-init" --radio /dev/null --gps /dev/null "$WD" >/dev/null
rc=0; out=$(UNIT_FAIL_GRACE=60 $UNIT start "$WD" 2>&1) || rc=$?
[ $rc -ne 0 ] || bad "start with a radio port that is no serial port exited 0"
has "$out" "did not start"
has "$out" "Errlog.txt"
has "$out" "serial link"
has "$out" "stopped what was started"
nothing_running
! "$BUILD/tools/bus/sidecar-bus" "$WD" exists || bad "the process directory was left behind"
echo "$out"

# 3. A good start with radiosim, with two typos in Platform.conf.
printf 'card.mode = devcie\ncard.mdoe = device\n' >>"$WD/Platform.conf"
unit_radiosim "$ROOT/tools/radiosim/scenarios/startup.txt"
rc=0; out=$($UNIT start "$WD" 2>&1) || rc=$?
[ $rc -eq 0 ] || bad "start with radiosim failed: $out"
has "$out" "warning: Platform.conf"
has "$out" "card.mode = \"devcie\" is not one of directory,device; the default is used"
has "$out" "unknown key \"card.mdoe\""
has "$out" "unit started"
grep -aqE '^st [0-9]+ ev [0-9]+ -> 3' "$WD/SD_CtrlMain.sdlog" || bad "start returned before the running state"
log=$($UNIT log "$WD")
has "$log" "refused value of \"card.mode\""
has "$log" "unknown key \"card.mdoe\""
rc=0; out=$($UNIT stop "$WD" 2>&1) || rc=$?
[ $rc -eq 0 ] || bad "stop failed: $out"
nothing_running
rc=0; out=$($UNIT stop "$WD" 2>&1) || rc=$?
[ $rc -eq 0 ] || bad "stop of a stopped unit exited $rc"
has "$out" "not running"
exit $fail
