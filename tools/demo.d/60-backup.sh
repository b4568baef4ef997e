#!/usr/bin/env bash
# Menu and memory backups: a channel set written from CSV with tools/memcsv
# onto the card, its load page with the question before the radio's
# memories are replaced (file date, channel count), the load itself, the channel list with the tags it
# brought (blue and orange schemes), the menu-backup save page after a
# save, and a new name typed for the next one (file key down).
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
unit_new demo-backup
mkdir -p "$WD/card/memCh" "$WD/card/memChTag"
cat >"$WD/channels.csv" <<CSV
channel,frequency,mode,tag
1,1840000,LSB,160M FT8
2,3573000,USB,80M FT8
3,7030000,CW-U,40M QRP
4,7074000,PKT-U,40M FT8
5,10136000,USB,30M FT8
6,14070000,PKT-U,20M PSK
7,14230000,USB,SSTV
8,14250000,USB,"DX NET, SUN"
9,18100000,PKT-U,17M FT8
12,21074000,PKT-U,15M FT8
20,28074000,PKT-U,10M FT8
21,29600000,FM,10M FM CALL
CSV
"$BUILD/tools/memcsv/memcsv" from-csv "$WD/channels.csv" "$WD/card/memCh/MemCh000.mcl"
mv "$WD/card/memCh/MemCh000.mcltag" "$WD/card/memChTag/"
cat >"$WD/scenario.txt" <<SCN
pace fast
wait-version 60
status s1=1 color=1 freqA=14074000
status
sleep 300
status s1=7 dinfo1=0x40
status
sleep 300
load-block memory ask
wait-file $WD/step1 60 every=500
load-block memory
status s1=1
status
sleep 300
status s1=7 dinfo1=0x00
status
sleep 300
memlist 1 4
wait-file $WD/step2 60 every=500
status color=4
status color=4
sleep 300
memlist 1 8
wait-file $WD/step3 60 every=500
status s1=1 color=1
status color=1
sleep 300
bank menu gen 7
status s1=8 dinfo1=0x80
status
sleep 300
save-block menu
wait-file $WD/step4 60 every=500
status
status fkey=0x04
wait-file $WD/step5 60 every=500
quit
SCN
unit_radiosim --log "$WD/radio.log" "$WD/scenario.txt"
unit_start
wait_log() { for _ in $(seq 200); do grep -q "$1" "$WD/radio.log" 2>/dev/null && return 0; sleep 0.1; done; echo "no '$1'"; return 1; }
wait_log "BANK memory load answer 1"
sleep 1
shot backup-memch-load-question
touch "$WD/step1"
wait_log "BANK memory loaded"
sleep 2.5
shot backup-memch-list
touch "$WD/step2"
sleep 2.5
shot backup-memch-list-orange
touch "$WD/step3"
wait_log "BANK menu save answer"
sleep 1
shot backup-menu-save
touch "$WD/step4"
# The file key: the cursor on the new-name slot; the proposed name is
# replaced by a typed one.
sleep 1
"$BUILD/tools/xkeys/xkeys" --window IndAreaC --delay 40 '{BackSpace}' '{BackSpace}' '{BackSpace}' \
  '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' '{BackSpace}' \
  '{BackSpace}' 'Contest2026'
shot backup-menu-name
touch "$WD/step5"
unit_stop
