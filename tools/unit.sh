#!/usr/bin/env bash
# Starting and stopping a unit in a working directory (made by ./sidecar init).
#
#   unit.sh start DIR   checks the ports and Platform.conf (sidecar-check),
#                       starts OpeningRogo first (it resets the process
#                       directory), then TimerHandler and CtrlMain, all with
#                       DIR as their working directory, and waits until the
#                       controller's trace (SD_CtrlMain.sdlog) shows it
#                       running.  When the unit fails to come up it prints
#                       why (the new lines of Errlog.txt, decoded), stops
#                       what it started and exits 1.
#   unit.sh stop DIR    runs EndingRogo, which asks the controller to shut the
#                       unit down, and waits for every program to exit; a
#                       unit that is not running is reported and is no error
#   unit.sh log DIR     Errlog.txt of DIR, oldest first, decoded
#
# BUILD is the build folder (./sidecar passes the release build), or the
# prefix of an installed unit (bin/ holds programs and tools; installed as
# PREFIX/bin/sidecar-unit, it finds its prefix by itself).  Each
# program's pid, standard output and exit status are kept in DIR/run:
# NAME.pid, NAME.out, NAME.rc (255 is the programs' -1).  DISPLAY must name
# the X server of the unit.  UNIT_START_TIMEOUT (seconds, default 90) bounds
# the wait for the running state.
set -euo pipefail

die() { printf 'unit: %s\n' "$*" >&2; exit 1; }

[ $# -eq 2 ] || die "usage: unit.sh start|stop|log DIR"
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ -n "${BUILD:-}" ] || { [ -x "$HERE/CtrlMain" ] && BUILD=$(dirname "$HERE"); } || true
: "${BUILD:?BUILD must name the build folder}"
CMD=$1
DIR=$(cd "$2" 2>/dev/null && pwd) || die "no such directory: $2"
[ -f "$DIR/System_File" ] || die "$DIR is not a working directory (./sidecar init $DIR)"
BIN=$BUILD/bin
# A tool: beside the programs when installed, else in its build folder.
tool() { if [ -x "$BIN/$1" ]; then echo "$BIN/$1"; else echo "$BUILD/tools/$2/$1"; fi; }
PROCDIR=$(tool sidecar-bus bus)
CHECK=$(tool sidecar-check unit)
ERRLOG=$(tool sidecar-log unit)
RUN=$DIR/run
PROGRAMS=(OpeningRogo TimerHandler CtrlMain)
STOP_TIMEOUT=${UNIT_STOP_TIMEOUT:-180}
START_TIMEOUT=${UNIT_START_TIMEOUT:-90}

if [ "$CMD" = log ]; then
  [ -x "$ERRLOG" ] || die "$ERRLOG is not built"
  exec "$ERRLOG" "$DIR"
fi

[ -n "${DISPLAY:-}" ] || die "DISPLAY is not set (the unit draws on an X server)"
for p in "${PROGRAMS[@]}" EndingRogo; do [ -x "$BIN/$p" ] || die "$BIN/$p is not built"; done
for t in "$PROCDIR" "$CHECK" "$ERRLOG"; do [ -x "$t" ] || die "$t is not built"; done

alive() { [ -f "$RUN/$1.pid" ] && [ ! -f "$RUN/$1.rc" ] && kill -0 "$(cat "$RUN/$1.pid")" 2>/dev/null; }
any_alive() {
  local p
  for p in "${PROGRAMS[@]}"; do alive "$p" && return 0; done
  return 1
}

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
  fail "$name did not start"
}

ERRLOG_MARK=0
# The unit did not come up: say why, stop what was started, exit 1.
fail() {
  printf 'unit: the unit in %s did not start: %s\n' "$DIR" "$1" >&2
  local lines
  lines=$("$ERRLOG" --after "$ERRLOG_MARK" "$DIR" 2>/dev/null | tail -n 12 || true)
  if [ -n "$lines" ]; then
    printf 'unit: newest lines of %s/Errlog.txt:\n' "$DIR" >&2
    printf '  %s\n' "$lines" | sed 's/^  /  /' >&2
  fi
  local p
  for p in "${PROGRAMS[@]}"; do
    if [ -s "$RUN/$p.out" ] && { [ -f "$RUN/$p.rc" ] && [ "$(cat "$RUN/$p.rc")" != 0 ]; }; then
      printf 'unit: %s ended with status %s; its output:\n' "$p" "$(cat "$RUN/$p.rc")" >&2
      tail -n 5 "$RUN/$p.out" | sed 's/^/  /' >&2
    fi
  done
  stop_started
  exit 1
}

# After a failed start: the controller takes a failed unit down by itself
# (after its 10-second hold); whatever is still up once it has ended (the
# opening logo stays after a failure while the serial link starts) is ended.
stop_started() {
  local deadline=$((SECONDS + ${UNIT_FAIL_GRACE:-40}))
  while alive CtrlMain && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
  deadline=$((SECONDS + 3))
  while any_alive && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
  local p
  for p in "${PROGRAMS[@]}"; do
    if alive "$p"; then
      kill -TERM "$(cat "$RUN/$p.pid")" 2>/dev/null || true
    fi
  done
  deadline=$((SECONDS + 5))
  while any_alive && [ $SECONDS -lt $deadline ]; do sleep 0.1; done
  for p in "${PROGRAMS[@]}"; do
    if alive "$p"; then kill -KILL "$(cat "$RUN/$p.pid")" 2>/dev/null || true; fi
  done
  # The process directory, which no program is left to remove.
  "$CHECK" --remove-directory "$DIR" || true
  printf 'unit: stopped what was started in %s\n' "$DIR" >&2
}

# Waits until the program registered its window in its directory slot.
await_slot() {
  local name=$1 slot=$2
  if ! "$PROCDIR" "$DIR" wait "$slot" "$(cat "$RUN/$name.pid")" 10000; then
    fail "$name did not come up (see $RUN/$name.out)"
  fi
}

# The controller's trace: "st A ev B -> C ..." per state change.  State 3 is
# running; 4 (failure hold), 7 (start-up failure) and 99 (finished) mean the
# start failed.
await_running() {
  local trace=$DIR/SD_CtrlMain.sdlog deadline=$((SECONDS + START_TIMEOUT)) p
  while [ $SECONDS -lt $deadline ]; do
    if [ -f "$trace" ]; then
      grep -aqE '^st [0-9]+ ev [0-9]+ -> 3( |$)' "$trace" && return 0
      if grep -aqE '^st [0-9]+ ev [0-9]+ -> (4|7|99)( |$)' "$trace"; then
        fail "the controller stopped the start-up ($(grep -aE '^st ' "$trace" | tail -1 | cut -d' ' -f1-6))"
      fi
    fi
    for p in "${PROGRAMS[@]}"; do
      [ -f "$RUN/$p.rc" ] || continue
      # The opening logo ends by itself once the controller runs.
      [ "$p" = OpeningRogo ] && [ "$(cat "$RUN/$p.rc")" = 0 ] && continue
      grep -aqE '^st [0-9]+ ev [0-9]+ -> 3( |$)' "$trace" 2>/dev/null && return 0
      fail "$p ended with status $(cat "$RUN/$p.rc")"
    done
    sleep 0.1
  done
  fail "the controller did not reach its running state within ${START_TIMEOUT}s"
}

cmd_start() {
  mkdir -p "$RUN"
  local p
  for p in "${PROGRAMS[@]}"; do alive "$p" && die "$p is already running in $DIR"; done
  # Ports and settings first: a unit without its radio is not started.
  local check rc=0
  check=$("$CHECK" "$DIR" 2>&1) || rc=$?
  [ -z "$check" ] || printf '%s\n' "$check"
  [ $rc -eq 0 ] || die "not started (see above; ./sidecar log $DIR shows the error log)"
  ERRLOG_MARK=$("$ERRLOG" --newest "$DIR")
  rm -f "$DIR/SD_CtrlMain.sdlog"
  launch OpeningRogo
  await_slot OpeningRogo 0
  launch TimerHandler
  await_slot TimerHandler 5
  launch CtrlMain
  await_running
  echo "unit started in $DIR: OpeningRogo $(cat "$RUN/OpeningRogo.pid"), TimerHandler $(cat "$RUN/TimerHandler.pid"), CtrlMain $(cat "$RUN/CtrlMain.pid")"
}

# Runs the ending logo in the unit's folder; its exit status into $ending
# and $RUN/EndingRogo.rc.
run_ending() {
  ending=0
  (cd "$DIR" && exec "$BIN/EndingRogo") >"$RUN/EndingRogo.out" 2>&1 || ending=$?
  echo "$ending" >"$RUN/EndingRogo.rc"
}

cmd_stop() {
  mkdir -p "$RUN"
  local rc=0 ending=0
  if ! any_alive; then
    if "$PROCDIR" "$DIR" exists; then
      # Every program has ended (one was killed and the others noticed it)
      # but the process directory is still there: the ending logo removes
      # it when no controller is alive.
      run_ending
      echo "not running in $DIR; process directory left behind, removed (EndingRogo $ending)"
      "$PROCDIR" "$DIR" exists && { echo "unit: the process directory is still there" >&2; return 1; }
      return 0
    fi
    echo "not running in $DIR"
    return 0
  fi
  run_ending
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
  *) die "usage: unit.sh start|stop|log DIR" ;;
esac
