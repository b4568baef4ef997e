#!/usr/bin/env bash
# The prefix database on X, reached by the radio's function keys only
# (radiosim scenario logbook_db.txt), keyboard input by synthetic X key events:
#  - log list key 5 opens the database map, key 3 adds the highlighted entry
#    to the map list: the map in area B draws a marker where there was none;
#  - key 4 opens the editor, key 4 again the form for the highlighted entry:
#    the entity is renamed, Return takes the form, key 5 saves: the new name
#    is in the reference files only after the save, and no temporary file is
#    left beside them;
#  - key 6 opens the map list, key 5 marks an entry: back on the map the
#    marked entry is drawn filled in the warning colour;
#  - key 7 twice returns to the log list.
# Usage: logbook_db_e2e.sh ROOT BUILD   (exit 77: no Xvfb, xwd or convert)
set -euo pipefail
ROOT=$1
BUILD=$2
export ROOT BUILD
for t in Xvfb xwd convert; do command -v "$t" >/dev/null || { echo "no $t"; exit 77; }; done
. "$ROOT/tools/unit_lib.sh"
unit_own_x
XK="$BUILD/tools/xkeys/xkeys"
SHOTS=$(mktemp -d)

fail() { echo "FAIL: $*"; exit 1; }
wait_mode() { unit_wait_mode "$1" 0.7 || fail "mode $1 not reached"; }
keys() { "$XK" --delay 40 "$@"; sleep 0.3; }
go() { : >"$WD/go.$1"; }
# Area B (800 x 96 at y 96) once two captures 0.25 s apart agree; the map
# list's count text in its top left corner is blanked.
area_b() {
  local prev="" cur raw="$SHOTS/raw"
  for _ in $(seq 40); do
    xwd -silent -root >"$raw"
    cur=$(md5sum <"$raw" | cut -d' ' -f1)
    [ "$cur" = "$prev" ] && break
    prev=$cur
    sleep 0.25
  done
  convert "xwd:$raw" -crop 800x96+0+96 +repage -fill black -draw 'rectangle 0,0,150,26' "$SHOTS/$1.png"
}
# Pixels that differ between two pictures.
differ() { compare -metric AE "$SHOTS/$1.png" "$SHOTS/$2.png" null: 2>&1 | cut -d' ' -f1 || true; }
# Pixels of one colour in a picture.
count_colour() { convert "$SHOTS/$1.png" txt:- | grep -ci "$2" || true; }
ref_with() { grep -rlaF "$1" "$WD" --include='*' 2>/dev/null | grep -v -e sdlog -e '\.txt$' || true; }

unit_new logbook-db-e2e
trap 'unit_cleanup; rm -rf "$SHOTS"' EXIT  # (unit_cleanup ends the own X server too)
unit_radiosim "$ROOT/tools/radiosim/scenarios/logbook_db.txt"
unit_start
wait_mode 02590000
go 00
wait_mode 01f50000
go 01
wait_mode 01f50008
area_b map-empty
go 02
sleep 1.5
area_b map-one
d=$(differ map-empty map-one)
echo "map list entry: area B differs in ${d:-0} pixels"
[ "${d:-0}" -gt 20 ] || fail "the map list's first entry is not drawn (area B differs in ${d:-0} pixels)"
keys '{Down}' '{Down}' '{Down}'
go 03
sleep 1.5
go 04
wait_mode 01f50009
[ -z "$(ref_with Testlandia)" ] || fail "Testlandia in the files before any edit"
go 05
sleep 1.5
# The form: prefix, CQ zone, ITU zone, entity (renamed), Return takes it.
keys '{Tab}' '{Tab}' '{Tab}' $(printf "{BackSpace} %.0s" $(seq 34)) Testlandia '{Return}'
[ -z "$(ref_with Testlandia)" ] || fail "the edit reached the files before DB SAVE"
go 06
sleep 2
[ -n "$(ref_with Testlandia)" ] || fail "DB SAVE did not write the renamed entity"
left=$(find "$WD" -name '.*.tmp*' -o -name '.*.old*')
[ -z "$left" ] || fail "temporary files left: $left"
go 07
wait_mode 01f50008
area_b map-unmarked
[ "$(count_colour map-unmarked '#FF4500')" = 0 ] || fail "an unmarked map entry is drawn in the warning colour"
go 08
wait_mode 01f5000a
go 09
sleep 1.5
go 10
wait_mode 01f50008
area_b map-marked
n=$(count_colour map-marked '#FF4500')
echo "marked entry: $n pixels in the warning colour"
[ "$n" -gt 20 ] || fail "the marked entry is not drawn filled on the map ($n pixels)"
go 11
wait_mode 01f50000
go 12
wait "$SIM" || true
SIM=
unit_stop || true
echo "the database map, editor and map list reached by the function keys"
echo PASS
