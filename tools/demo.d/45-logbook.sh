#!/usr/bin/env bash
# Logbook: a unit with radiosim on the logbook (tools/radiosim/scenarios/
# logbook.txt), entry type 1, CSV files; QSOs typed by synthetic key events (xkeys):
# the entry with a QSO being typed, the prefix selection list, the duplicate
# list, the file screen, the summary and the check screen; then the prefix
# database's map, editor and map list.
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
XK="$BUILD/tools/xkeys/xkeys"
unit_new demo-logbook
"$BUILD/tools/logbookset/logbook-settings" "$WD" --entry-type 1 --format 2
unit_radiosim "$ROOT/tools/radiosim/scenarios/logbook.txt"
unit_start

wait_mode() { unit_wait_mode "$1" 0.8 || { echo "mode $1 not reached"; return 1; }; }
keys() { "$XK" --delay 40 "$@"; sleep 0.6; }
go() { : >"$WD/go.$1"; }

wait_mode 02590000
go 00
wait_mode 01f50000
# The prefix field offers the call's prefix: cleared here, so no list opens.
keys w1aw '{Return}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{Return}' '{Return}' '{Return}' '{Return}' '{Return}' '{Return}' first '{Return}'
keys dl1abc '{Return}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{Return}' '{Return}' '{Return}' '{Return}' '{Return}' '{Return}' '{Return}'
keys ja1xyz
shot logbook-00-entry-typing
keys '{Return}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' j '{Return}'
shot logbook-01-prefix-list
keys '{Down}' '{Down}' '{Return}'
shot logbook-02-prefix-taken
keys '{Return}' '{Return}' '{Return}' '{Return}' '{Return}' '{Return}'
keys w1aw '{Return}'
shot logbook-03-duplicates
keys '{Escape}'
for n in 01 02 03 04 05; do go $n; sleep 1.2; done
wait_mode 01f50007
go 06
sleep 1.2
keys demo
shot logbook-04-file-save
keys '{Return}'
for n in 07 08 09 10 11 12; do go $n; sleep 1.2; done
go 13
wait_mode 01f5000b
keys '{Tab}' '{Right}' '{Return}'
shot logbook-05-summary
go 14
wait_mode 01f50001
keys w1aw
go 15
wait_mode 01f5000c
shot logbook-06-check
go 16
wait "$SIM" || true
SIM=
unit_stop || true

# The prefix database, reached by the radio's keys from the log list
# (tools/radiosim/scenarios/logbook_db.txt): the map with two prefixes in
# the map list, the editor's form for the highlighted entry, the map list
# with one entry marked.
unit_cleanup
unit_new demo-logbook-db
unit_radiosim "$ROOT/tools/radiosim/scenarios/logbook_db.txt"
unit_start
wait_mode 02590000
go 00
wait_mode 01f50000
go 01
wait_mode 01f50008
go 02
sleep 1.2
keys '{Down}' '{Down}' '{Down}'
go 03
sleep 1.2
shot logbook-07-db-map
go 04
wait_mode 01f50009
go 05
sleep 1.2
keys '{Tab}' '{Tab}' '{Tab}' '{Tab}' '{Tab}' '{Tab}'
shot logbook-08-db-editor
keys '{Escape}'
go 06
sleep 1.2
go 07
wait_mode 01f50008
go 08
wait_mode 01f5000a
go 09
sleep 1.2
shot logbook-09-map-list
go 10
wait_mode 01f50008
go 11
wait_mode 01f50000
go 12
wait "$SIM" || true
SIM=
unit_stop || true
