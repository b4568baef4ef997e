#!/usr/bin/env bash
# refdb import / lookup on the shipped data: the popup lines, the error-file
# lines of a bad card file, and a lookup.
set -euo pipefail
REFDB=$1 DATA=$2
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/card" "$T/wd"
cp "$DATA"/HXA_*.txt "$T/card/"
out=$("$REFDB" import "$T/card" "$T/wd")
[ "$out" = $'UPDATE\nENTITY LIST COMPLETED\nCITY LIST COMPLETED' ] || { echo "import printed: $out"; exit 1; }
# The tables the card does not carry come from the init step.
"$REFDB" init "$DATA" "$T/wd"
"$REFDB" lookup "$T/wd" ja | grep -qP '^JA\tJapan\t25\t45\tPM\d\d\tJapan\tTokyo$' || { echo "lookup JA failed"; exit 1; }
: > "$T/card/HXA_ENTITY.txt"
if out=$("$REFDB" import "$T/card" "$T/wd"); then echo "a failed import exited 0"; exit 1; fi
grep -q '^ENTITY LIST ERROR$' <<<"$out" || { echo "no error popup line: $out"; exit 1; }
grep -q '^DB_UPDATE_ERR.txt: HXA_ENTITY.txt Data does not exist.$' <<<"$out" || { echo "no error line: $out"; exit 1; }
[ "$(sed -n 2,3p "$T/card/DB_UPDATE_ERR.txt")" = $'ENTITY LIST UPDATE ERR\nHXA_ENTITY.txt Data does not exist.' ] || { echo "bad error file"; exit 1; }
echo "refdb tool: ok"
