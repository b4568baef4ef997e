#!/usr/bin/env bash
# Runs a command on an X server of its own: starts Xvfb (800x480, 24 bits,
# the first free display), exports DISPLAY, runs the command and ends the
# server when the command has ended, however it ended (a signal to this
# script is passed on to the command first).  Exits with the command's
# status.  Tests that read back the screen, or start a unit with its
# full-screen window, run under it so that no other test's windows are in
# their pictures or under their windows.
#   usage: own_x.sh COMMAND [ARG...]
# A test program only asked for its list of tests (--gtest_list_tests) runs
# without a server.
set -u
[ $# -gt 0 ] || { echo "usage: own_x.sh COMMAND [ARG...]" >&2; exit 2; }
for a in "$@"; do
  [ "$a" = --gtest_list_tests ] && exec "$@"
done

tmp=$(mktemp -d "${TMPDIR:-/tmp}/own-x.XXXXXX") || exit 1
xvfb=
child=
finish() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$tmp"
}
trap finish EXIT
# Until the command runs, a signal just ends the script (and the server).
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mkfifo "$tmp/display" || exit 1
Xvfb -displayfd 3 -screen 0 800x480x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
# The server writes its display number when it takes connections; if it
# fails to start, its end closes the pipe and the read comes back empty.
num=
read -r -t 20 num <"$tmp/display" || true
[ -n "$num" ] || { echo "own_x.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$num"

"$@" &
child=$!
# (A command started in the background of a script ignores SIGINT: it gets
# SIGTERM instead.)
trap 'kill -TERM "$child" 2>/dev/null' INT TERM
trap 'kill -HUP "$child" 2>/dev/null' HUP
rc=0
wait "$child" || rc=$?
# A trapped signal ends the wait early (status above 128) while the command
# still runs: wait for its real end.
while [ "$rc" -gt 128 ] && kill -0 "$child" 2>/dev/null; do
  rc=0
  wait "$child" || rc=$?
done
exit "$rc"
