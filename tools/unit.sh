#!/usr/bin/env bash
# Starting and stopping a unit in a working directory (made by ./sidecar init).
#
#   unit.sh start DIR   OpeningRogo first (it resets the process directory),
#                       then TimerHandler and CtrlMain, all with DIR as their
#                       working directory
#   unit.sh stop DIR    runs EndingRogo, which asks the controller to shut the
#                       unit down, and waits for every program to exit
#
# BUILD is the build folder (./sidecar passes the release build).  Each
# program's pid, standard output and exit status are kept in DIR/run:
# NAME.pid, NAME.out, NAME.rc (255 is the programs' -1).  DISPLAY must name
# the X server of the unit.
set -euo pipefail

die() { printf 'unit: %s\n' "$*" >&2; exit 1; }

[ $# -eq 2 ] || die "usage: unit.sh start|stop DIR"
: "${BUILD:?BUILD must name the build folder}"
[ -n "${DISPLAY:-}" ] || die "DISPLAY is not set"
CMD=$1
DIR=$(cd "$2" 2>/dev/null && pwd) || die "no such directory: $2"
[ -f "$DIR/System_File" ] || die "$DIR is not a working directory (./sidecar init $DIR)"
BIN=$BUILD/bin
PROCDIR=$BUILD/tools/bus/sidecar-bus
RUN=$DIR/run
PROGRAMS=(OpeningRogo TimerHandler CtrlMain)
STOP_TIMEOUT=${UNIT_STOP_TIMEOUT:-180}

for p in "${PROGRAMS[@]}" EndingRogo; do [ -x "$BIN/$p" ] || die "$BIN/$p is not built"; done
[ -x "$PROCDIR" ] || die "$PROCDIR is not built"

alive() { [ -f "$RUN/$1.pid" ] && [ ! -f "$RUN/$1.rc" ] && kill -0 "$(cat "$RUN/$1.pid")" 2>/dev/null; }

# Starts a program in DIR in the background, detached from our output.  A
# small watcher shell waits for it and writes its exit status.
launch() {
  local name=$1
  rm -f "$RUN/$name.pid" "$RUN/$name.rc"
  (
    cd "$DIR"
    "$BIN/$name" >"$RUN/$name.out" 2>&1 &
    pid=$!
    echo "$pid" >"$RUN/$name.pid.tmp" && mv "$RUN/$name.pid.tmp" "$RUN/$name.pid"
    rc=0
    wait "$pid" || rc=$?
    echo "$rc" >"$RUN/$name.rc.tmp" && mv "$RUN/$name.rc.tmp" "$RUN/$name.rc"
  ) </dev/null >/dev/null 2>&1 &
  local i
  for i in $(seq 200); do [ -f "$RUN/$name.pid" ] && return 0; sleep 0.05; done
  die "$name did not start"
}

# Waits until the program registered its window in its directory slot.
await_slot() {
  local name=$1 slot=$2
  if ! "$PROCDIR" "$DIR" wait "$slot" "$(cat "$RUN/$name.pid")" 10000; then
    [ -f "$RUN/$name.out" ] && cat "$RUN/$name.out" >&2
    die "$name did not come up (see $RUN/$name.out and $DIR/Errlog.txt)"
  fi
}

cmd_start() {
  mkdir -p "$RUN"
  local p
  for p in "${PROGRAMS[@]}"; do alive "$p" && die "$p is already running in $DIR"; done
  launch OpeningRogo
  await_slot OpeningRogo 0
  launch TimerHandler
  await_slot TimerHandler 5
  launch CtrlMain
  echo "unit started in $DIR: OpeningRogo $(cat "$RUN/OpeningRogo.pid"), TimerHandler $(cat "$RUN/TimerHandler.pid"), CtrlMain $(cat "$RUN/CtrlMain.pid")"
}

cmd_stop() {
  mkdir -p "$RUN"
  local rc=0 ending=0
  (cd "$DIR" && exec "$BIN/EndingRogo") >"$RUN/EndingRogo.out" 2>&1 || ending=$?
  echo "$ending" >"$RUN/EndingRogo.rc"
  local p deadline=$((SECONDS + STOP_TIMEOUT))
  for p in "${PROGRAMS[@]}"; do
    [ -f "$RUN/$p.pid" ] || continue
    while alive "$p" && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
    if alive "$p"; then
      printf 'unit: %s did not exit within %ss; ending it\n' "$p" "$STOP_TIMEOUT" >&2
      kill -TERM "$(cat "$RUN/$p.pid")" 2>/dev/null || true
      sleep 2
      kill -KILL "$(cat "$RUN/$p.pid")" 2>/dev/null || true
      rc=1
    fi
    # The watcher writes the status right after the program ends.
    local i
    for i in $(seq 100); do [ -f "$RUN/$p.rc" ] && break; sleep 0.05; done
  done
  printf '%-13s %s\n' program exit EndingRogo "$ending"
  [ "$ending" = 0 ] || rc=1
  for p in "${PROGRAMS[@]}"; do
    [ -f "$RUN/$p.pid" ] || continue
    local r
    r=$(cat "$RUN/$p.rc" 2>/dev/null || echo "?")
    printf '%-13s %s\n' "$p" "$r"
    [ "$r" = 0 ] || rc=1
  done
  return $rc
}

case "$CMD" in
  start) cmd_start ;;
  stop) cmd_stop ;;
  *) die "usage: unit.sh start|stop DIR" ;;
esac
