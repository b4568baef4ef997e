# Shell helpers for scripts that run a whole unit against radiosim (tests,
# benchmarks).  Source it with ROOT (the repository) and BUILD (a build
# folder) set:
#   unit_new TAG           a fresh working directory in $WD (removed, with the
#                          unit and radiosim stopped, when the script exits)
#   unit_radiosim ARG...   starts radiosim in $WD on a pty written into
#                          $WD/System_File (pid in $SIM; its output in
#                          $WD/radiosim.out) and waits until its port is open;
#                          give it absolute paths
#   unit_start             starts the unit in $WD (tools/unit.sh)
#   unit_stop              stops it; fails when a program did not stop cleanly
#   unit_own_x             starts an X server of this script's own (pid in
#                          $XVFB, DISPLAY exported); stop_x ends it (so does
#                          the clean-up at exit, after the unit's stop)
WD=
SIM=

unit_cleanup() {
  [ -n "$SIM" ] && kill "$SIM" 2>/dev/null || true
  if [ -n "$WD" ]; then
    bash "$ROOT/tools/unit.sh" stop "$WD" >/dev/null 2>&1 || true
    rm -rf "$WD"
  fi
  # Only the script itself ends its X server (a unit in a subshell leaves
  # the display to the runs after it).
  [ "$BASHPID" != "$$" ] || stop_x
}

unit_new() {
  WD=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap unit_cleanup EXIT
  "$BUILD/tools/sidecar-init" "$WD" >/dev/null
}

unit_radiosim() {
  # A second radiosim in the same directory must not be taken for up by the
  # first one's output.
  rm -f "$WD/radiosim.out"
  (cd "$WD" && exec "$BUILD/tools/radiosim/radiosim" --system-file "$WD" "$@" >"$WD/radiosim.out" 2>&1) &
  SIM=$!
  for _ in $(seq 100); do grep -q port "$WD/radiosim.out" 2>/dev/null && return 0; sleep 0.1; done
  echo "radiosim did not open its port"
  return 1
}

# Waits (up to 30 s) until the display manager's trace shows mode word $1
# last, then lets the screen settle for $2 seconds (default none).
unit_wait_mode() {
  for _ in $(seq 300); do
    grep -a '^MODE ' "$WD/SD_IndMain.sdlog" 2>/dev/null | tail -1 | grep -q "^MODE $1" && { sleep "${2:-0}"; return 0; }
    sleep 0.1
  done
  return 1
}

unit_start() { bash "$ROOT/tools/unit.sh" start "$WD" >/dev/null; }
unit_stop() { bash "$ROOT/tools/unit.sh" stop "$WD" >/dev/null; }

XVFB=
unit_own_x() {
  local num
  num=$(mktemp)
  Xvfb -displayfd 3 -screen 0 800x480x24 -nolisten tcp 3>"$num" 2>/dev/null &
  XVFB=$!
  for _ in $(seq 100); do [ -s "$num" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$num")"
  rm -f "$num"
}
stop_x() { [ -z "$XVFB" ] || { kill "$XVFB" 2>/dev/null || true; wait "$XVFB" 2>/dev/null || true; }; }
