#!/usr/bin/env bash
# The whole unit against radiosim showing the audio scope (S1 = 3) fed by the
# file source: a 1 kHz tone raises the bars of spectrum columns 44 and 45, a
# two-tone signal raises two separate groups; then the temperature/SWR
# screen (S1 = 5) draws the radio's sweep.  Usage: e2e_afscope.sh BUILD ROOT
set -euo pipefail
export BUILD=$1
ROOT=$2
. "$ROOT/tools/unit_lib.sh"

# Whole-screen pictures: the test runs on an X server of its own
# (tools/own_x.sh), so that no other test's windows are in them.
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY"; exit 1; }

# Screenshot of the root window as raw RGB bytes (800 x 480, no header),
# and one of those as PNG.
shot() { xwd -root -silent | convert xwd:- -depth 8 "rgb:$1"; }
png() { convert -size 800x480 -depth 8 "rgb:$1" "$2"; }

# Bar heights of spectrum columns 4..179 (pixels differing from the panel
# fill above the base line), from a screenshot.
bars() {
  python3 - "$1" <<'PY'
import sys
px = open(sys.argv[1], 'rb').read()  # raw RGB, 800 x 480
w = 800
def rgb(x, y):
    i = 3 * (y * w + x)
    return px[i:i + 3]
# Area C starts at y 192 on a 480-line screen (window origin 0).
top = 192
fill = rgb(3 + 27 + 2, top + 200)
out = []
for col in range(4, 180):
    # Work picture x 26 + 2 (col - 4), copied to the window 3 pixels right;
    # the dashed grid rows count in every column alike.
    x = 3 + 26 + 2 * (col - 4)
    n = sum(1 for y in range(top + 12, top + 233) if rgb(x, y) != fill)
    out.append(n)
print(' '.join(map(str, out)))
PY
}

# Waits (up to 60 s) until the display manager's trace shows the mode word.
wait_mode() {
  for _ in $(seq 600); do
    grep -aqi "MODE $1" "$WD/SD_IndMain.sdlog" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "FAIL: mode $1 never shown"
  return 1
}

tone() {  # tone FILE HZ...
  python3 - "$@" <<'PY'
import math, struct, sys
path, freqs = sys.argv[1], [float(f) for f in sys.argv[2:]]
rate, n = 22050, 22050 * 3
data = bytearray()
for i in range(n):
    v = int(sum(9000 * math.sin(2 * math.pi * f * i / rate) for f in freqs))
    data += struct.pack('<hh', v, v)
hdr = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16) + b'data' + struct.pack('<I', len(data))
open(path, 'wb').write(hdr + data)
PY
}

run() {  # run TONES...  -> prints the bar heights
  unit_new afscope
  tone "$WD/tone.wav" "$@"
  printf 'audio.source = file\naudio.file = tone.wav\ndisplay.origin_y = 0\n' >>"$WD/Platform.conf"
  unit_radiosim "$ROOT/tools/radiosim/scenarios/afscope.txt"
  unit_start
  wait_mode 05dd0000
  sleep 1.5
  shot "$WD/shot.rgb"
  bars "$WD/shot.rgb"
  [ -n "${SIDECAR_SHOT_DIR:-}" ] && png "$WD/shot.rgb" "$SIDECAR_SHOT_DIR/afscope-$1.png" || true
  kill "$SIM" 2>/dev/null || true
  SIM=
  unit_stop || true
  rm -rf "$WD"
  WD=
}

fail=0
one=($(run 1000))
peak=$(( one[40] > one[41] ? one[40] : one[41] ))   # columns 44, 45
echo "1 kHz: column 44/45 bar $peak, column 20 ${one[16]}, column 120 ${one[116]}"
[ "$peak" -gt 100 ] && [ "${one[16]}" -lt $((peak / 2)) ] && [ "${one[116]}" -lt $((peak / 2)) ] || { echo "FAIL: 1 kHz not at its columns"; fail=1; }

two=($(run 600 2400))
maxof() { local m=0 i; for i in "$@"; do [ "${two[$i]}" -gt "$m" ] && m=${two[$i]}; done; echo "$m"; }
a=$(maxof 21 22 23 24 25)        # 600 Hz: columns 25..29
b=$(maxof 102 103 104 105 106)   # 2400 Hz: columns 106..110
v=${two[63]}                     # column 67, between them
echo "two tones: $a and $b, between them $v"
[ "$a" -gt $((v + 100)) ] && [ "$b" -gt $((v + 100)) ] || { echo "FAIL: two tones not two peaks"; fail=1; }

# Temperature and SWR: the sweep's lowest point is at the marker (column 25
# of 50 on 14.000-14.500 MHz); the graph's frame is drawn.
unit_new tempswr
echo "display.origin_y = 0" >>"$WD/Platform.conf"
unit_radiosim "$ROOT/tools/radiosim/scenarios/tempswr.txt"
unit_start
wait_mode 03e90000
sleep 2
shot "$WD/t.rgb"
[ -n "${SIDECAR_SHOT_DIR:-}" ] && png "$WD/t.rgb" "$SIDECAR_SHOT_DIR/tempswr.png" || true
python3 - "$WD/t.rgb" <<'PY' || fail=1
import sys
px = open(sys.argv[1], 'rb').read()  # raw RGB, 800 x 480
w = 800
def rgb(x, y):
    i = 3 * (y * w + x); return px[i:i + 3]
top = 192
# The point of sweep index 25 (value 20): x 46 + 25*10000*700/500000 = 396, y 243 - 20.
x, y = 3 + 396, top + 243 - 20
bg = rgb(3 + 100, top + 250)
if rgb(x, y) == bg:
    print("FAIL: no sweep point at the marker"); sys.exit(1)
print("tempswr: sweep point drawn at", x, y)
PY
kill "$SIM" 2>/dev/null || true
SIM=
unit_stop || true
exit $fail
