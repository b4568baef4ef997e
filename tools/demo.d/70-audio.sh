#!/usr/bin/env bash
# Audio scope and temperature/SWR: a unit whose audio source is a two-tone
# file (Platform.conf audio.source = file) while radiosim shows the audio
# scope (S1 = 3) with NORMAL bars, the one-row and the two-row waterfall;
# then the temperature/SWR screen with the radio's sweep of the 20 m band.
# The audio panels never settle (the sound goes on), so their pictures are
# taken a fixed number of status frames into each step.
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
unit_new demo-audio
python3 - "$WD/tone.wav" <<'PY'
import math, struct, sys
rate, n = 22050, 22050 * 4
data = bytearray()
for i in range(n):
    v = int(7000 * math.sin(2 * math.pi * 700 * i / rate) + 5000 * math.sin(2 * math.pi * 1900 * i / rate))
    data += struct.pack('<hh', v, v)
hdr = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16) + b'data' + struct.pack('<I', len(data))
open(sys.argv[1], 'wb').write(hdr + data)
PY
printf 'audio.source = file\naudio.file = tone.wav\ntrace.recv = 1\n' >>"$WD/Platform.conf"

# A picture of the moving panels: no waiting for the screen to settle.
shot_live() {
  capture | convert xwd:- "$OUT/screens/$1.png"
  echo "screenshot: $OUT/screens/$1.png"
}

unit_radiosim "$ROOT/tools/radiosim/scenarios/afscope.txt"
unit_start
# 25 status frames of NORMAL, 15 of WF-1, 15 of WF-2 (400 ms apart).
wait_lines "$WD/SD_IndRecv.sdlog" '^RX 02 ' 12 120
shot_live audio-scope-bars
wait_lines "$WD/SD_IndRecv.sdlog" '^RX 02 ' 39 120
shot_live audio-scope-waterfall
wait_lines "$WD/SD_IndRecv.sdlog" '^RX 02 ' 54 120
shot_live audio-scope-waterfall2-1s
wait "$SIM" || true
SIM=
unit_stop || true

rm -f "$WD/SD_IndRecv.sdlog" "$WD/SD_IndMain.sdlog"
unit_radiosim "$ROOT/tools/radiosim/scenarios/tempswr.txt"
unit_start
wait_lines "$WD/SD_IndRecv.sdlog" '^RX 20 ' 2 120
shot tempswr-sweep
wait "$SIM" || true
SIM=
unit_stop || true
