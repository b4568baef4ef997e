#!/usr/bin/env bash
# Our ADIF reader against adif-parser-ts on the same 5000-QSO file.
# Needs $BUILD (a release build) and the node packages (./sidecar setup).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${BUILD:=$ROOT/build/release}"
TOOL="$BUILD/tools/logbook/logbook"
[ -x "$TOOL" ] || { echo "logbook_adif: $TOOL not built" >&2; exit 1; }
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
# 5000 QSOs in the text format, turned into ADIF by our converter.
awk 'BEGIN { for (i = 0; i < 5000; i++) {
  printf "StartDate:20241102\r\nStartTime:12%02d00\r\nEndDate:20241102\r\nEndTime:12%02d00\r\n", i % 60, i % 60
  printf "Freq:14.02\r\nMode:%s\r\nSelfCallSign:JA1SC\r\nSelfRST:59\r\nSelfCQZoneNo:25\r\n", (i % 2 ? "CW" : "USB")
  printf "OtherCallSign:W%dAW\r\nOtherRST:57\r\nOtherCQZoneNo:5\r\nOtherCountry:Connecticut\r\n", i % 10
  printf "OtherCity:Newington\r\nQRA:Hiram\r\nLogNumCount:%d\r\nREM:tnx\r\nEntity:USA\r\nBand:14.02\r\n", i + 1
  printf "Prefix:W1\r\nSelfITUZ:45\r\nSelfGL:PM95\r\nOtherITUZ:8\r\nOtherGL:FN31\r\n\r\n" } }' >"$TMP/log.txt"
"$TOOL" convert "$TMP/log.txt" "$TMP/log.adi"
ours=$("$BUILD/bench/bench_logbook" --benchmark_filter='Import/0' --benchmark_format=csv 2>/dev/null |
  awk -F, '/Import\/0/ { printf "%.3f", $3 }')
printf '%-28s %12s\n' "ADIF reader (5000 QSOs)" "ms per file"
printf '%-28s %12s\n' "sidecar (C++)" "$ours"
if command -v node >/dev/null && [ -d "$ROOT/node_modules/adif-parser-ts" ]; then
  theirs=$(cd "$ROOT" && node -e '
    const { AdifParser } = require("adif-parser-ts");
    const text = require("fs").readFileSync(process.argv[1], "latin1");
    for (let i = 0; i < 5; i++) AdifParser.parseAdi(text);
    const n = 30, t0 = process.hrtime.bigint();
    let recs = 0;
    for (let i = 0; i < n; i++) recs = AdifParser.parseAdi(text).records.length;
    const ms = Number(process.hrtime.bigint() - t0) / 1e6 / n;
    if (recs !== 5000) throw new Error("records " + recs);
    console.log(ms.toFixed(3));' "$TMP/log.adi")
  printf '%-28s %12s\n' "adif-parser-ts (node)" "$theirs"
else
  printf '%-28s %12s\n' "adif-parser-ts (node)" "not installed"
fi
