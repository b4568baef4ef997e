#!/usr/bin/env bash
# Audio scope at its full refresh: a running unit on an X server of its own
# shows the audio scope fed by the file source (a two-tone signal, looped),
# once per spectrum display (NORMAL bars, WF-1 and WF-2 waterfalls), while
# radiosim keeps sending status frames as a live radio does.  For each it
# prints CtrlMain's CPU share of one core (all its threads: sampling,
# spectrum, drawing, serial link) and the X server's (the drawing it is asked
# for) over a window that opens 2 s after the screen is shown, and writes
# their sum as a figure for the ./sidecar bench table (target: under 10 % of
# one core).
#   usage: BUILD=... bench/afscope_cpu.sh [SECONDS]   (window, default 8)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
: "${BUILD:?BUILD must name the build folder}"
BUILD=$(cd "$BUILD" && pwd)
export BUILD
. "$ROOT/tools/unit_lib.sh"
window=${1:-8}

# An X server of our own, so that its CPU time is the drawing of this unit
# alone.
fifo=$(mktemp -u "${TMPDIR:-/tmp}/afscope-cpu-xvfb.XXXXXX")
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 800x480x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
XPID=$!
read -r -t 20 num <"$fifo" || { echo "afscope_cpu: Xvfb did not start"; kill "$XPID" 2>/dev/null; exit 1; }
rm -f "$fifo"
export DISPLAY=":$num"
stop_x() { kill "$XPID" 2>/dev/null || true; }

# One line: monotonic µs, CPU ticks (user + system) of CtrlMain and of the X
# server.
snap() {
  python3 - "$1" "$XPID" <<'PY'
import sys, time
def ticks(pid):
    st = open("/proc/%s/stat" % pid).read().rsplit(")", 1)[1].split()
    return int(st[11]) + int(st[12])
print(time.monotonic_ns() // 1000, ticks(sys.argv[1]), ticks(sys.argv[2]))
PY
}

tone() {  # tone FILE: 600 Hz and 2400 Hz, 3 s, 22050 Hz stereo
  python3 - "$1" <<'PY'
import math, struct, sys
rate, n = 22050, 22050 * 3
data = bytearray()
for i in range(n):
    v = int(sum(9000 * math.sin(2 * math.pi * f * i / rate) for f in (600.0, 2400.0)))
    data += struct.pack('<hh', v, v)
hdr = b'RIFF' + struct.pack('<I', 36 + len(data)) + b'WAVEfmt ' + struct.pack('<IHHIIHH', 16, 1, 2, rate, rate * 4, 4, 16) + b'data' + struct.pack('<I', len(data))
open(sys.argv[1], 'wb').write(hdr + data)
PY
}

run() {  # run NAME DINFO1  (display mode in bits 7-6 of ucDinfo[1])
  local name=$1 dinfo1=$2 frames
  unit_new afscopebench
  trap 'unit_cleanup; stop_x' EXIT
  tone "$WD/tone.wav"
  printf 'audio.source = file\naudio.file = tone.wav\naudio.loop = yes\n' >>"$WD/Platform.conf"
  # Status frames every 400 ms for the whole run (settling, window, margin).
  frames=$(((window + 20) * 5 / 2))
  cat >"$WD/scenario.txt" <<EOF
pace line
wait-version 60
repeat $frames
status s1=3 color=1 dinfo1=$dinfo1 dinfo2=0x00
sleep 400
end
EOF
  unit_radiosim "$WD/scenario.txt"
  unit_start
  local pid shown=0
  pid=$(cat "$WD/run/CtrlMain.pid")
  for _ in $(seq 600); do
    grep -aqi "MODE 05dd" "$WD/SD_IndMain.sdlog" 2>/dev/null && { shown=1; break; }
    sleep 0.1
  done
  [ $shown = 1 ] || { echo "afscope_cpu: the audio scope was never shown"; return 1; }
  sleep 2
  local s0 s1
  s0=$(snap "$pid")
  sleep "$window"
  s1=$(snap "$pid")
  kill "$SIM" 2>/dev/null || true
  SIM=
  unit_stop || true
  python3 - "$name" "$(getconf CLK_TCK)" $s0 $s1 <<'PY'
import os
import sys
name, hz = sys.argv[1], int(sys.argv[2])
m0, c0, x0, m1, c1, x1 = map(int, sys.argv[3:9])
wall = (m1 - m0) / 1e6
unit = 100.0 * (c1 - c0) / hz / wall
xs = 100.0 * (x1 - x0) / hz / wall
print("| audio scope, %s | CtrlMain %.2f %%, X server %.2f %%, together %.2f %% of one core |" % (name, unit, xs, unit + xs))
out = os.environ.get("SIDECAR_BENCH_OUT")
if out:
    with open(out, "a") as f:
        f.write("audio scope full refresh, %s: CPU of CtrlMain and X server\t10\t%.3f\t%%\tbetter=lower\n" % (name, unit + xs))
PY
  unit_cleanup
  trap stop_x EXIT
  WD=
}

trap stop_x EXIT
run NORMAL 0x00
run WF-1 0x40
run WF-2 0x80
