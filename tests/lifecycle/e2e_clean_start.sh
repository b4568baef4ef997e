#!/usr/bin/env bash
# A clean start and stop against radiosim (the radio comes up, status and
# scope frames) leaves no line in Errlog.txt.
#   usage: e2e_clean_start.sh BUILD ROOT
set -euo pipefail
BUILD=$(cd "$1" && pwd) ROOT=$(cd "$2" && pwd)
export BUILD
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY"; exit 1; }
. "$ROOT/tools/unit_lib.sh"
unit_new clean-start
unit_radiosim --linger 10000 "$ROOT/tools/radiosim/scenarios/startup.txt"
unit_start
# Running, the opening logo told to stop and its answer seen.
for _ in $(seq 600); do grep -aq 'st 3 ev 2 -> 3' "$WD/SD_CtrlMain.sdlog" 2>/dev/null && break; sleep 0.1; done
grep -aq 'st 3 ev 2 -> 3' "$WD/SD_CtrlMain.sdlog" || { echo "the unit did not reach its running state"; exit 1; }
sleep 3  # status and scope frames on the screen
unit_stop || { echo "unit did not stop cleanly"; exit 1; }
if [ -s "$WD/Errlog.txt" ]; then
  echo "a clean start left lines in Errlog.txt:"
  tail -n +2 "$WD/Errlog.txt"
  exit 1
fi
echo "clean start: Errlog.txt stays empty"
