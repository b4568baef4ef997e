#!/usr/bin/env bash
# The real unit against radiosim on the rotator's map in MEMORY mode: a tag
# typed into the selected memory by key events through the X server (xkeys)
# reaches User_System_File with Return, and an edit still in progress when
# the unit stops is kept too (the display manager's own last write of the
# settings must not put the old tags back).
#   usage: e2e_rotator_tags.sh BUILD ROOT
set -euo pipefail
BUILD=$(cd "$1" && pwd) ROOT=$(cd "$2" && pwd)
export BUILD
. "$ROOT/tools/unit_lib.sh"
XK="$BUILD/tools/xkeys/xkeys"

# An X server of our own: the keys must reach this unit's windows only.
unit_own_x

# The tag of memory N (0..8) in User_System_File: header 68 bytes, the
# memories at 1408, seven bytes each (six of tag, one of direction).
tag() { od -An -c -j $((68 + 1408 + 7 * $1)) -N 6 "$WD/User_System_File" | tr -d ' \n' | sed 's/\\0//g'; }
wait_tag() {
  for _ in $(seq 200); do [ "$(tag "$1")" = "$2" ] && return 0; sleep 0.1; done
  echo "memory $1: tag '$(tag "$1")', expected '$2'"
  return 1
}
wait_mode() { unit_wait_mode "$1" || { echo "mode $1 not reached"; return 1; }; }

unit_new e2e-rotator-tags
trap unit_cleanup EXIT  # (ends the own X server too)
cat >"$WD/scenario.txt" <<'SCN'
pace fast
wait-version 60
status s1=1 color=2 fkey=0x00 dinfo2=5 freqA=14074000 freqB=7040000
status dinfo2=0
rotator 0x40 map=1 dir=0 speed=60 m1=0 m2=45 m3=90 m4=300
status s1=6
status
rotator 0x40 map=1 dir=0 speed=60 m1=0 m2=45 m3=90 m4=300
sleep 300
rotator 0x42 map=1 mode=memory mem=3 dir=90 m1=0 m2=45 m3=90 m4=300
status
wait-file done 120 every=1000
SCN
unit_radiosim "$WD/scenario.txt"
unit_start
wait_mode 03850102
sleep 0.5
"$XK" --window IndAreaBC --delay 40 'DX/a' '{BackSpace}' '{Return}'
wait_tag 3 DX/
[ -z "$(tag 2)" ] || { echo "memory 2 changed: '$(tag 2)'"; exit 1; }
# An edit not yet kept when the unit stops.
"$XK" --window IndAreaBC --delay 40 EU
sleep 0.5
: >"$WD/done"
unit_stop
wait_tag 3 DX/EU
echo "e2e rotator tags: ok"
