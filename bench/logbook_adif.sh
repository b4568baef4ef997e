#!/usr/bin/env bash
# Our ADIF reader against adif-parser-ts, on the same files in the same run:
#   unit  5000 QSOs as the unit exports them (one field a line)
#   rich  5000 QSOs as a logging program with many fields writes them (a
#         record a line, upper-case tags, type indicators, 30 fields)
# warm:  the text in memory, parsed 5 times first, then 31 parses.
# cold:  read and parsed once in a fresh process (the reference reader's JIT
#        and both processes' caches cold; the file in the page cache); 7 runs.
# disk:  as cold, with the file dropped from the page cache first
#        (posix_fadvise); 7 runs.  Both readers wait for the same disk read,
#        shown apart as "read only"; the 20x target is for the readers (warm
#        and cold).
# Process start is not counted.  The machine is shared: a 2 ms parse is often
# preempted for a whole time slice (~4 ms), so each figure is the best run
# (the reader's own cost), with the median beside it; the ratio is of the
# best runs.
# Needs $BUILD (a release build) and the node packages (./sidecar setup).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${BUILD:=$ROOT/build/release}"
TOOL="$BUILD/tools/logbook/logbook"
BENCH="$BUILD/bench/bench_logbook"
for x in "$TOOL" "$BENCH"; do [ -x "$x" ] || { echo "logbook_adif: $x not built" >&2; exit 1; }; done
TMP=$(mktemp -d)
trap '[ -n "${KEEP_TMP:-}" ] || rm -rf "$TMP"' EXIT

# unit: 5000 QSOs in the text format, turned into ADIF by our converter.
awk 'BEGIN { for (i = 0; i < 5000; i++) {
  printf "StartDate:20241102\r\nStartTime:12%02d00\r\nEndDate:20241102\r\nEndTime:12%02d00\r\n", i % 60, i % 60
  printf "Freq:14.02\r\nMode:%s\r\nSelfCallSign:JA1SC\r\nSelfRST:59\r\nSelfCQZoneNo:25\r\n", (i % 2 ? "CW" : "USB")
  printf "OtherCallSign:W%dAW\r\nOtherRST:57\r\nOtherCQZoneNo:5\r\nOtherCountry:Connecticut\r\n", i % 10
  printf "OtherCity:Newington\r\nQRA:Hiram\r\nLogNumCount:%d\r\nREM:tnx\r\nEntity:USA\r\nBand:14.02\r\n", i + 1
  printf "Prefix:W1\r\nSelfITUZ:45\r\nSelfGL:PM95\r\nOtherITUZ:8\r\nOtherGL:FN31\r\n\r\n" } }' >"$TMP/log.txt"
"$TOOL" convert "$TMP/log.txt" "$TMP/unit.adi"

# rich: a record a line with the fields a desktop logger keeps.
awk 'function f(tag, v, t) { return sprintf("<%s:%d%s>%s ", tag, length(v), t, v) }
BEGIN {
  printf "Generated for the Sidecar benchmark\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:9>BenchLog <PROGRAMVERSION:3>2.1 <EOH>\r\n"
  split("20m 40m 15m 10m 80m", bands, " "); split("14.074 7.074 21.074 28.074 3.573", fr, " ")
  split("FT8 SSB CW RTTY FT4", modes, " ")
  for (i = 0; i < 5000; i++) {
    b = i % 5 + 1; m = i % 5 + 1
    s = f("CALL", sprintf("DL%dAB%c", i % 10, 65 + i % 26)) f("QSO_DATE", "20241102", ":D") \
        f("TIME_ON", sprintf("12%02d%02d", i % 60, i % 59), ":T") f("QSO_DATE_OFF", "20241102", ":D") \
        f("TIME_OFF", sprintf("12%02d%02d", i % 60, (i + 15) % 59), ":T") f("BAND", bands[b]) \
        f("FREQ", fr[b] sprintf("%03d", i % 1000), ":N") f("MODE", modes[m] == "FT4" ? "MFSK" : modes[m]) \
        (modes[m] == "FT4" ? f("SUBMODE", "FT4") : "") f("RST_SENT", m <= 1 ? "-10" : "59") \
        f("RST_RCVD", m <= 1 ? "-07" : "57") f("STATION_CALLSIGN", "JA1SC") f("OPERATOR", "JA1SC") \
        f("MY_GRIDSQUARE", "PM95VQ", ":G") f("GRIDSQUARE", sprintf("JO%02dAB", i % 100), ":G") \
        f("NAME", "Hans Example") f("QTH", "Berlin") f("COUNTRY", "Fed. Rep. of Germany") \
        f("DXCC", "230", ":N") f("CQZ", "14", ":N") f("ITUZ", "28", ":N") f("CONT", "EU") \
        f("PFX", "DL1") f("TX_PWR", "100", ":N") f("COMMENT", "nice signal, tnx QSO") \
        f("QSL_SENT", "N") f("QSL_RCVD", "N") f("LOTW_QSL_SENT", "Y") f("EQSL_QSL_SENT", "N") \
        f("APP_BENCHLOG_ID", sprintf("%08d", i))
    printf "%s<EOR>\r\n", s
  } }' >"$TMP/rich.adi"

RUNS=7
best_median() { sort -g | awk '{ v[NR] = $1 } END { printf "%s %s\n", v[1], v[int((NR + 1) / 2)] }'; }
ours() {  # mode file -> "best median"
  if [ "$1" = disk ] || [ "$1" = read ]; then
    for _ in $(seq $RUNS); do "$BENCH" --evict "$2"; "$BENCH" --"${1/disk/cold}" "$2" | awk '{ print $1 }'; done | best_median
  elif [ "$1" = cold ]; then
    for _ in $(seq $RUNS); do "$BENCH" --cold "$2" | awk '{ print $1 }'; done | best_median
  else
    "$BENCH" --warm "$2" | awk '{ print $1, $3 }'
  fi
}
theirs() {  # mode file
  local js='
    const { AdifParser } = require("adif-parser-ts");
    const fs = require("fs");
    const [mode, file] = process.argv.slice(1);
    const now = () => Number(process.hrtime.bigint()) / 1e6;
    let ms, recs;
    if (mode !== "warm") {
      const t0 = now();
      recs = AdifParser.parseAdi(fs.readFileSync(file, "latin1")).records.length;
      ms = now() - t0;
    } else {
      const text = fs.readFileSync(file, "latin1");
      for (let i = 0; i < 5; i++) AdifParser.parseAdi(text);
      const t = [];
      for (let i = 0; i < 31; i++) {
        const t0 = now();
        recs = AdifParser.parseAdi(text).records.length;
        t.push(now() - t0);
      }
      t.sort((a, b) => a - b);
      ms = t[0].toFixed(4) + " " + t[15].toFixed(4);
    }
    if (recs !== 5000) throw new Error("records " + recs);
    console.log(typeof ms === "number" ? ms.toFixed(4) : ms);'
  if [ "$1" = disk ]; then
    for _ in $(seq $RUNS); do "$BENCH" --evict "$2"; (cd "$ROOT" && node -e "$js" "$1" "$2"); done | best_median
  elif [ "$1" = cold ]; then
    for _ in $(seq $RUNS); do (cd "$ROOT" && node -e "$js" "$1" "$2"); done | best_median
  else
    (cd "$ROOT" && node -e "$js" "$1" "$2")
  fi
}

# Both readers must agree on the record count before their times mean anything.
for f in unit rich; do
  n=$("$BENCH" --warm "$TMP/$f.adi" | awk '{ print $2 }')
  [ "$n" = 5000 ] || { echo "logbook_adif: our reader found $n records in $f" >&2; exit 1; }
done

hdr() { printf '%-6s %-5s %20s %22s %8s %s\n' "$@"; }
hdr "ADIF" file "sidecar best/median" "adif-parser-ts b/m" ratio target
if ! command -v node >/dev/null || [ ! -d "$ROOT/node_modules/adif-parser-ts" ]; then
  for f in unit rich; do for m in warm cold disk; do
    read -r a am <<<"$(ours $m "$TMP/$f.adi")"
    hdr "$m" "$f" "$a / $am ms" "not installed" "" ""
  done; done
  exit 0
fi
for f in unit rich; do
  for m in warm cold disk; do
    read -r a am <<<"$(ours $m "$TMP/$f.adi")"
    read -r b bm <<<"$(theirs $m "$TMP/$f.adi")"
    r=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.1fx", b / a }')
    if [ $m = disk ]; then
      read -r rd _ <<<"$(ours read "$TMP/$f.adi")"
      hdr "$m" "$f" "$a / $am ms" "$b / $bm ms" "$r" "(read alone: $rd ms)"
    else
      ok=$(awk -v a="$a" -v b="$b" 'BEGIN { print (b / a >= 20) ? "met" : "MISSED" }')
      hdr "$m" "$f" "$a / $am ms" "$b / $bm ms" "$r" ">=20x $ok"
      [ -z "${SIDECAR_BENCH_OUT:-}" ] ||
        awk -v a="$a" -v b="$b" -v m="$m" -v f="$f" 'BEGIN {
          printf "ADIF read, %s, %s file: speed-up over adif-parser-ts\t20\t%.2f\tx\tbetter=higher\n", m, f, b / a }' \
          >>"$SIDECAR_BENCH_OUT"
    fi
  done
done
exit 0
