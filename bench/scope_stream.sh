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
# The X server's CPU over the same window is shown too, when it runs on this
# machine (found by its listening socket).
# The latency is taken outside CtrlMain, so that it costs the unit nothing:
# with "scope.stats" set, CtrlMain notes the trace seq of each new picture and
# replaces a root window property right after copying it, and
# scope_shown_listen (bench/scope) writes the monotonic time at which each of
# those property notices reaches it.  The i-th notice times the i-th picture;
# the picture's seq names the frame, whose time is radiosim's stamp.  With
# $SIDECAR_BENCH_OUT set, the figures go into the table of ./sidecar bench
# (bench/README.md) with their targets.
#   usage: BUILD=... bench/scope_stream.sh [single|dual]...   (default: both)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
: "${BUILD:?BUILD must name the build folder}"
BUILD=$(cd "$BUILD" && pwd)
export BUILD
[ -n "${DISPLAY:-}" ] || { echo "scope_stream: no DISPLAY"; exit 1; }
. "$ROOT/tools/unit_lib.sh"

# The X server's pid: the process that listens on the display's socket
# (/tmp/.X11-unix/X<n>), or 0 when none is found.
xserver_pid() {
  python3 - "${DISPLAY#*:}" <<'PY'
import os, sys
n = sys.argv[1].split(".")[0]
want = set()
for l in open("/proc/net/unix").read().splitlines()[1:]:
    f = l.split()
    # Flags 00010000: a listening socket.
    if len(f) >= 8 and f[3] == "00010000" and f[7].lstrip("@") == "/tmp/.X11-unix/X" + n:
        want.add("socket:[%s]" % f[6])
for p in os.listdir("/proc"):
    if not p.isdigit() or not want:
        continue
    try:
        for fd in os.listdir("/proc/%s/fd" % p):
            if os.readlink("/proc/%s/fd/%s" % (p, fd)) in want:
                print(p)
                sys.exit(0)
    except OSError:
        continue
print(0)
PY
}

# One line: monotonic µs, CtrlMain CPU ticks, context switches of the serial
# receive thread, context switches of all threads, the X server's CPU ticks
# (0 without its pid).
snap() {
  python3 - "$1" "$2" <<'PY'
import os, sys, time
pid, xpid = sys.argv[1], sys.argv[2]
def ticks(p):
    try:
        st = open("/proc/%s/stat" % p).read().rsplit(")", 1)[1].split()
    except OSError:
        return 0
    return int(st[11]) + int(st[12])
cpu = ticks(pid)
xcpu = ticks(xpid) if xpid != "0" else 0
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
print(time.monotonic_ns() // 1000, cpu, recv, total, xcpu)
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
  trap run_cleanup EXIT
  printf 'scope.stats = %s/scope_stats\n' "$WD" >>"$WD/Platform.conf"
  # The listener is in place before the unit draws its first picture.
  "$BUILD/bench/scope/scope_shown_listen" "$WD/shown" >"$WD/listen.out" 2>&1 &
  LISTEN=$!
  for _ in $(seq 100); do grep -q listening "$WD/listen.out" 2>/dev/null && break; sleep 0.1; done
  grep -q listening "$WD/listen.out" || { echo "scope_stream: the listener did not start"; cat "$WD/listen.out"; return 1; }
  unit_radiosim --stamps "$WD/stamps" "$ROOT/tools/radiosim/scenarios/$scen"
  unit_start
  local pid
  pid=$(cat "$WD/run/CtrlMain.pid")
  # radiosim writes a stamp line as each frame's last byte leaves.
  for _ in $(seq 600); do grep -q " $cmd\$" "$WD/stamps" 2>/dev/null && break; sleep 0.1; done
  sleep 1
  local s0 s1 xpid
  xpid=$(xserver_pid)
  s0=$(snap "$pid" "$xpid")
  wait "$SIM" || true
  SIM=
  s1=$(snap "$pid" "$xpid")
  unit_stop || true
  # The unit has written its pictures' seqs; the listener has long had their
  # notices, but it is given time to write as many lines before it ends.
  local want
  want=$(( $(wc -l <"$WD/scope_stats.$stats" 2>/dev/null || echo 3) - 3 ))
  for _ in $(seq 50); do [ "$(wc -l <"$WD/shown")" -ge "$want" ] && break; sleep 0.1; done
  stop_listener
  python3 - "$kind" "$cmd" "$bytes" "$WD/stamps" "$WD/scope_stats.$stats" "$WD/shown" "$(getconf CLK_TCK)" "$xpid" \
    "${SIDECAR_BENCH_OUT:-}" $s0 $s1 <<'PY'
import sys
kind, cmd, size, stamps, stats, times, hz, xpid, out = sys.argv[1:10]
m0, c0, r0, t0, x0, m1, c1, r1, t1, x1 = map(int, sys.argv[10:20])
sent = [int(l.split()[1]) for l in open(stamps) if l.split()[2] == cmd]
inside = sum(1 for us in sent if m0 <= us <= m1)
lines = open(stats).read().split("\n")
head = dict(l.split() for l in lines[:3])
seqs = [int(l.split()[0]) for l in lines[3:] if l.strip()]
# The i-th time the listener wrote is the i-th picture's.
noticed = [int(l) for l in open(times) if l.strip()]
shown = list(zip(seqs, noticed))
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
if len(noticed) != len(seqs):
    # Then the pairing, and the latency, cannot be trusted.
    print("| pictures noticed by the listener / recorded | %d / %d |" % (len(noticed), len(seqs)))
print("| latency last byte -> window, median | %.1f ms |" % pct(0.5))
print("| latency last byte -> window, p99 | %.1f ms |" % pct(0.99))
print("| CtrlMain CPU per frame | %.3f ms |" % (1000.0 * cpu_s / n))
print("| CtrlMain CPU share of one core | %.2f %% |" % (100.0 * cpu_s / wall))
print("| serial receive wake-ups per frame | %.2f |" % ((r1 - r0) / n))
print("| CtrlMain wake-ups per frame (all threads) | %.1f |" % ((t1 - t0) / n))
print("| latency p90 / p95 / max | %.1f / %.1f / %.1f ms |" % (pct(0.9), pct(0.95), lat[-1] if lat else float("nan")))
xcpu_s = (x1 - x0) / float(hz)
if xpid != "0":
    print("| X server CPU per frame | %.3f ms |" % (1000.0 * xcpu_s / n))
# Frames lost on the way (sent but never decoded).  The latency pairs the
# n-th picture with the n-th frame sent, so it only holds without losses.
lost = len(sent) - int(head["decoded"])
print("| frames sent but not decoded | %d |" % lost)
if out:
    # figure, target, value, unit, better (bench/README.md)
    cpu_target = {"single": 0.25, "dual": 0.4}[kind]
    rows = [("scope %s: CtrlMain CPU per frame" % kind, cpu_target, 1000.0 * cpu_s / n, "ms", "lower"),
            ("scope %s: serial receive wake-ups per frame" % kind, 3, (r1 - r0) / float(n), "wake-ups", "lower"),
            ("scope %s: frames lost" % kind, 0, lost, "frames", "lower")]
    if lost == 0 and lat and len(noticed) == len(seqs):
        rows.append(("scope %s: latency last byte to window, p99" % kind, 5, pct(0.99), "ms", "lower"))
    if xpid != "0":
        # Half of what the X server spent per frame before the work on the
        # scope's speed began: CtrlMain built from commit f70c1b8, measured
        # with this script, took single 1.409 ms, dual 2.138 ms.
        x_target = {"single": 0.70, "dual": 1.07}[kind]
        rows.append(("scope %s: X server CPU per frame" % kind, x_target, 1000.0 * xcpu_s / n, "ms", "lower"))
    with open(out, "a") as f:
        for name, target, value, unit, better in rows:
            f.write("%s\t%s\t%.4g\t%s\tbetter=%s\n" % (name, target, value, unit, better))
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

LISTEN=
stop_listener() {
  [ -z "$LISTEN" ] || { kill "$LISTEN" 2>/dev/null || true; wait "$LISTEN" 2>/dev/null || true; }
  LISTEN=
}
run_cleanup() {
  stop_listener
  unit_cleanup
}

runs=("$@")
[ ${#runs[@]} -gt 0 ] || runs=(single dual)
for k in "${runs[@]}"; do
  run "$k"
  echo
done
