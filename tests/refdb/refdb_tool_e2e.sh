#!/usr/bin/env bash
# refdb on the shipped data: import (popup lines, error-file lines, problems
# with their line numbers), lookup with full prefix texts, call over a table
# of call signs, and the command line itself.
set -euo pipefail
REFDB=$1 DATA=$2 TABLE=$3
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$T/card" "$T/wd"
cp "$DATA"/HXA_*.txt "$T/card/"
out=$("$REFDB" import "$T/card" "$T/wd")
[ "$out" = $'UPDATE\nENTITY LIST COMPLETED\nCITY LIST COMPLETED' ] || fail "import printed: $out"
# The tables the card does not carry come from the init step.
"$REFDB" init "$DATA" "$T/wd"
"$REFDB" lookup "$T/wd" ja | grep -qP '^JA\tJapan\t25\t45\tPM\d\d\tJapan\tTokyo$' || fail "lookup JA"
# Full prefix texts: four different rows, not four times "VK9F".
[ "$("$REFDB" lookup "$T/wd" VK9F | cut -f1 | sort -u | wc -l)" -ge 4 ] || fail "lookup VK9F cut the texts"
"$REFDB" lookup "$T/wd" VK9F | grep -qP '^VK9FX\tChristmas Island\t' || fail "lookup VK9FX"

# Every call of the table.
n=0
while IFS= read -r line; do
  case $line in ''|'#'*) continue ;; esac
  call=${line%%$'\t'*} want=${line#*$'\t'}
  n=$((n + 1))
  if [ "$want" = "no match" ]; then
    rc=0; err=$("$REFDB" call "$T/wd" "$call" 2>&1 >/dev/null) || rc=$?
    [ $rc = 1 ] && [ "$err" = "no match" ] || fail "call $call: rc $rc, stderr '$err' (want no match)"
  else
    got=$("$REFDB" call "$T/wd" "$call") || fail "call $call: exit status $?"
    [ "$got" = "$want" ] || fail "call $call: got '$got', want '$want'"
  fi
done < "$TABLE"
[ $n -ge 20 ] || fail "only $n calls in the table"

# Problems: the error file keeps its text, the output names the line.
: > "$T/card/HXA_ENTITY.txt"
printf 'JA\t0\t24\t44\t100\t999\t0\r\nVK\t1\tx\t58\t200\t999\t0\r\n' > "$T/card/HXA_PREFIX.txt"
if out=$("$REFDB" import "$T/card" "$T/wd"); then fail "a failed import exited 0"; fi
grep -q '^ENTITY LIST ERROR$' <<<"$out" || fail "no error popup line: $out"
grep -q '^DB_UPDATE_ERR.txt: HXA_ENTITY.txt Data does not exist.$' <<<"$out" || fail "no error line: $out"
grep -q '^HXA_PREFIX.txt line 2: Error2.$' <<<"$out" || fail "no line number: $out"
[ "$(sed -n 2,4p "$T/card/DB_UPDATE_ERR.txt")" = $'ENTITY LIST UPDATE ERR\nHXA_PREFIX.txt Error2.\nHXA_ENTITY.txt Data does not exist.' ] ||
  fail "bad error file: $(cat "$T/card/DB_UPDATE_ERR.txt")"

# The command line.
"$REFDB" --help | grep -q '^usage: refdb import' || fail "--help"
rc=0; "$REFDB" >/dev/null 2>&1 || rc=$?; [ $rc = 2 ] || fail "no arguments: rc $rc"
rc=0; "$REFDB" --bogus lookup "$T/wd" JA >/dev/null 2>&1 || rc=$?; [ $rc = 2 ] || fail "unknown option: rc $rc"
rc=0; "$REFDB" frobnicate a b >/dev/null 2>&1 || rc=$?; [ $rc = 2 ] || fail "unknown command: rc $rc"
rc=0; err=$("$REFDB" import /nonexistent "$T/wd" 2>&1) || rc=$?
[ $rc = 1 ] && grep -q 'nonexistent' <<<"$err" || fail "import from a missing folder: rc $rc, '$err'"
mkdir "$T/empty"
rc=0; err=$("$REFDB" import "$T/empty" "$T/wd" 2>&1) || rc=$?
[ $rc = 1 ] && grep -q 'no card files' <<<"$err" || fail "import of nothing: rc $rc, '$err'"
rc=0; "$REFDB" call "$T/wd" 'W1AW;rm' >/dev/null 2>&1 || rc=$?; [ $rc = 2 ] || fail "not a call sign: rc $rc"
echo "refdb tool: ok ($n calls)"
