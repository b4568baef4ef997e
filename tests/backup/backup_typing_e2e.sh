#!/usr/bin/env bash
# Backups with typed names and tags, end to end on X: a unit against
# radiosim (scenario backup_typing.txt) announcing the second radio model.
#  1. On the channel list a tag is typed for the cursor row (channel 2).
#  2. The channels are saved: the files land in memCh2/ and memChTag2/ with
#     the second model's ident, and the tag file holds the typed tag.
#  3. On the menu save page the file key is pressed, a name typed (the
#     proposed one erased first), the file key pressed again and the radio's
#     block saved under that name in menu2/; loaded back, the radio finds
#     its bank equal, and the transfer notice blinks while the radio stays
#     on the load page.  Nothing goes to the first model's folders.
# Usage: backup_typing_e2e.sh ROOT BUILD   (exit 77: no Xvfb)
set -euo pipefail
ROOT=$1
BUILD=$2
export ROOT BUILD
command -v Xvfb >/dev/null || { echo "no Xvfb"; exit 77; }
. "$ROOT/tools/unit_lib.sh"
# An X server of our own: the keys must reach this unit's windows only.
unit_own_x
XK="$BUILD/tools/xkeys/xkeys"
LOG=

fail() {
  echo "FAIL: $*"
  [ -n "$LOG" ] && grep -a BANK "$LOG"
  [ -n "${BK_DEBUG:-}" ] && { tail -20 "$LOG"; cat "$WD/radiosim.out"; grep -a "" "$WD/SD_IndMain.sdlog" | tail -40; ls -R "$WD/card"; }
  exit 1
}
wait_mode() { unit_wait_mode "$1" 0.7 || fail "mode $1 not reached"; }
wait_log() {
  for _ in $(seq 300); do grep -q "$1" "$LOG" 2>/dev/null && return 0; sleep 0.1; done
  fail "no '$1' in the radio's log"
}
keys() { "$XK" --delay 40 "$@"; sleep 0.3; }
go() { : >"$WD/go.$1"; }

unit_new backup-typing
trap unit_cleanup EXIT  # (ends the own X server too)
mkdir -p "$WD/card"
LOG="$WD/radio.log"
unit_radiosim --log "$LOG" "$ROOT/tools/radiosim/scenarios/backup_typing.txt"
unit_start
wait_mode 03210000
sleep 1
# A tag longer than a tag may be: the thirteenth character is refused.
keys --window IndAreaBC 'HOME QTH 2mXY'
go 01
wait_log "BANK memory save answer 0"
tagf="$WD/card/memChTag2/MemCh000.mcdtag"
[ -f "$WD/card/memCh2/MemCh000.mcd" ] || fail "no channel file in memCh2/"
[ "$(stat -c %s "$tagf")" = 1287 ] || fail "tag file size"
tag2=$(dd if="$tagf" bs=1 skip=13 count=13 2>/dev/null | tr -d '\0')
[ "$tag2" = "HOME QTH 2mX" ] || fail "tag of channel 2 is '$tag2'"
wait_mode 02bd0002
sleep 1
keys --window IndAreaC '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' \
  '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' 'FieldDay9'
go 03
wait_log "BANK menu save answer 0"
[ -f "$WD/card/menu2/FieldDay9.med" ] || fail "no menu2/FieldDay9.med (card: $(cd "$WD/card" && find . | tr '\n' ' '))"
wait_log "BANK menu equal"
# While the radio stays on the load page the transfer notice blinks on the
# timer service's ticks: Area B shows two pictures in turn.
sums=""
for _ in $(seq 100); do
  sums=$(printf '%s\n%s' "$sums" "$(xwd -silent -name IndAreaB | md5sum | cut -c1-32)" | sort -u | grep . || true)
  [ "$(wc -l <<<"$sums")" -ge 2 ] && break
  sleep 0.1
done
[ "$(wc -l <<<"$sums")" -ge 2 ] || fail "the transfer notice does not blink"
go 04
for _ in $(seq 300); do kill -0 "$SIM" 2>/dev/null || break; sleep 0.1; done
for d in menu memCh memChTag; do
  [ ! -e "$WD/card/$d" ] || fail "the first model's folder $d/ was used"
done
unit_stop || fail "unit did not stop cleanly"
echo "backup typing: tag and name typed, second model's folders, round trip equal"
