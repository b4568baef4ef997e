#!/usr/bin/env bash
# Band scope at the radio's full rate: radiosim streams single-scope frames
# (753 bytes, ~15 a second at 115200 baud) for about 60 s into a running unit
# on the X server in $DISPLAY, and this prints frames sent, frames decoded,
# full drawings, the time from a frame's last byte to its picture being
# copied to the window (median, 99th percentile), and CtrlMain's CPU time per
# frame and as a share of one core.  usage: BUILD=... bench/scope_stream.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
: "${BUILD:?BUILD must name the build folder}"
BUILD=$(cd "$BUILD" && pwd)
export BUILD
[ -n "${DISPLAY:-}" ] || { echo "scope_stream: no DISPLAY"; exit 1; }
. "$ROOT/tools/unit_lib.sh"
unit_new scopebench
printf 'scope.stats = %s/scope_stats\n' "$WD" >>"$WD/Platform.conf"
unit_radiosim --stamps "$WD/stamps" "$ROOT/tools/radiosim/scenarios/scope_stream.txt"
unit_start
PID=$(cat "$WD/run/CtrlMain.pid")
cpu() { awk '{print $14 + $15}' "/proc/$PID/stat"; }
# Streaming starts after the status frame and a 1.5 s pause.
for _ in $(seq 600); do [ -s "$WD/stamps" ] && break; sleep 0.1; done
sleep 1
C0=$(cpu); T0=$(date +%s.%N)
wait "$SIM" || true
SIM=
C1=$(cpu); T1=$(date +%s.%N)
bash "$ROOT/tools/unit.sh" stop "$WD" >/dev/null
HZ=$(getconf CLK_TCK)
python3 - "$WD/stamps" "$WD/scope_stats.c" "$C0" "$C1" "$T0" "$T1" "$HZ" <<'PY'
import sys
stamps, stats, c0, c1, t0, t1, hz = sys.argv[1:]
sent = [int(l.split()[1]) for l in open(stamps) if l.split()[2] == "03"]
lines = open(stats).read().split("\n")
head = dict(l.split() for l in lines[:3])
shown = [tuple(map(int, l.split())) for l in lines[3:] if l.strip()]
decoded = int(head["decoded"])
lat = sorted((us - sent[seq - 1]) / 1000.0 for seq, us in shown if 1 <= seq <= len(sent))
def pct(p):
    return lat[min(len(lat) - 1, int(p * len(lat)))] if lat else float("nan")
cpu_s = (float(c1) - float(c0)) / float(hz)
wall = float(t1) - float(t0)
print("| measure | value |")
print("|---|---|")
print("| frames sent (single scope, 753 bytes) | %d |" % len(sent))
print("| frames decoded | %d |" % decoded)
print("| full drawings | %s (marker-only %s) |" % (head["full"], head["marker"]))
print("| pictures timed | %d |" % len(lat))
print("| latency last byte -> window, median | %.1f ms |" % pct(0.5))
print("| latency last byte -> window, p99 | %.1f ms |" % pct(0.99))
print("| CtrlMain CPU per frame | %.2f ms |" % (1000.0 * cpu_s / max(1, len(sent))))
print("| CtrlMain CPU share of one core | %.2f %% |" % (100.0 * cpu_s / wall))
PY
