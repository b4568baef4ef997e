#!/usr/bin/env bash
# Band scope at the radio's full rate: radiosim streams scope frames for about
# 60 s into a running unit on the X server in $DISPLAY, once single-scope
# (753 bytes, ~15 a second at 115200 baud) and once dual-scope (1502 bytes,
# ~7.7 a second).  For each it prints frames sent, frames decoded, full
# drawings, the time from a frame's last byte to its picture being copied to
# the window (median, 99th percentile), CtrlMain's CPU time per frame and as a
# share of one core, and the wake-ups per frame of the serial receive thread
# and of the whole program (context switches).  CPU and wake-ups are taken
# over a window that opens 1 s after the first scope frame left radiosim and
# closes when radiosim ends; they are divided by the frames sent inside it.
#   usage: BUILD=... bench/scope_stream.sh [single|dual]...   (default: both)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
: "${BUILD:?BUILD must name the build folder}"
BUILD=$(cd "$BUILD" && pwd)
export BUILD
[ -n "${DISPLAY:-}" ] || { echo "scope_stream: no DISPLAY"; exit 1; }
. "$ROOT/tools/unit_lib.sh"

# One line: monotonic µs, CtrlMain CPU ticks, context switches of the serial
# receive thread, context switches of all threads.
snap() {
  python3 - "$1" <<'PY'
import os, sys, time
pid = sys.argv[1]
st = open("/proc/%s/stat" % pid).read().rsplit(")", 1)[1].split()
cpu = int(st[11]) + int(st[12])
recv = total = 0
for t in os.listdir("/proc/%s/task" % pid):
    try:
        comm = open("/proc/%s/task/%s/comm" % (pid, t)).read().strip()
        n = 0
        for l in open("/proc/%s/task/%s/status" % (pid, t)):
            if l.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                n += int(l.split()[1])
    except OSError:
        continue
    total += n
    if comm == "Sio_Recv":
        recv += n
print(time.monotonic_ns() // 1000, cpu, recv, total)
PY
}

run() {
  local kind=$1 scen cmd stats bytes
  case $kind in
    single) scen=scope_stream.txt cmd=03 stats=c bytes=753 ;;
    dual) scen=scope_stream_dual.txt cmd=05 stats=bc bytes=1502 ;;
    *) echo "scope_stream: unknown run '$kind'"; return 1 ;;
  esac
  unit_new scopebench
  printf 'scope.stats = %s/scope_stats\n' "$WD" >>"$WD/Platform.conf"
  unit_radiosim --stamps "$WD/stamps" "$ROOT/tools/radiosim/scenarios/$scen"
  unit_start
  local pid
  pid=$(cat "$WD/run/CtrlMain.pid")
  # radiosim writes a stamp line as each frame's last byte leaves.
  for _ in $(seq 600); do grep -q " $cmd\$" "$WD/stamps" 2>/dev/null && break; sleep 0.1; done
  sleep 1
  local s0 s1
  s0=$(snap "$pid")
  wait "$SIM" || true
  SIM=
  s1=$(snap "$pid")
  unit_stop || true
  python3 - "$kind" "$cmd" "$bytes" "$WD/stamps" "$WD/scope_stats.$stats" "$(getconf CLK_TCK)" $s0 $s1 <<'PY'
import sys
kind, cmd, size, stamps, stats, hz = sys.argv[1:7]
m0, c0, r0, t0, m1, c1, r1, t1 = map(int, sys.argv[7:15])
sent = [int(l.split()[1]) for l in open(stamps) if l.split()[2] == cmd]
inside = sum(1 for us in sent if m0 <= us <= m1)
lines = open(stats).read().split("\n")
head = dict(l.split() for l in lines[:3])
shown = [tuple(map(int, l.split())) for l in lines[3:] if l.strip()]
lat = sorted((us - sent[seq - 1]) / 1000.0 for seq, us in shown if 1 <= seq <= len(sent))
def pct(p):
    return lat[min(len(lat) - 1, int(p * len(lat)))] if lat else float("nan")
cpu_s = (c1 - c0) / float(hz)
wall = (m1 - m0) / 1e6
n = max(1, inside)
print("| %s scope (%s bytes) | value |" % (kind, size))
print("|---|---|")
print("| frames sent / inside the CPU window | %d / %d |" % (len(sent), inside))
print("| frames decoded | %s |" % head["decoded"])
print("| full drawings | %s (marker-only %s) |" % (head["full"], head["marker"]))
print("| pictures timed | %d |" % len(lat))
print("| latency last byte -> window, median | %.1f ms |" % pct(0.5))
print("| latency last byte -> window, p99 | %.1f ms |" % pct(0.99))
print("| CtrlMain CPU per frame | %.3f ms |" % (1000.0 * cpu_s / n))
print("| CtrlMain CPU share of one core | %.2f %% |" % (100.0 * cpu_s / wall))
print("| serial receive wake-ups per frame | %.2f |" % ((r1 - r0) / n))
print("| CtrlMain wake-ups per frame (all threads) | %.1f |" % ((t1 - t0) / n))
print("| latency p90 / p95 / max | %.1f / %.1f / %.1f ms |" % (pct(0.9), pct(0.95), lat[-1] if lat else float("nan")))
# radiosim's own rate over the stream: every frame's bytes between the first
# and the last stamp (status frames 50 bytes).
allst = [(int(l.split()[1]), l.split()[2]) for l in open(stamps)]
strm = [(us, c) for us, c in allst if us >= min(us2 for us2, c2 in allst if c2 == cmd)]
if len(strm) > 1:
    nbytes = sum(int(size) if c == cmd else 50 for us, c in strm[1:])
    print("| radiosim rate over the stream | %.2f %% of 115200 baud |" % (100.0 * nbytes / 11520.0 / ((strm[-1][0] - strm[0][0]) / 1e6)))
PY
  unit_cleanup
  trap - EXIT
  WD=
}

runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(single dual)
for k in "${runs[@]}"; do
  run "$k"
  echo
done
