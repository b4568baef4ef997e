#!/usr/bin/env bash
# An installed unit: cmake --install into a fresh prefix, then the installed
# tools alone (no source tree, no build folder) make a working directory,
# start the unit against radiosim, read its log and stop it.
# usage: e2e_install.sh BUILD ROOT
set -euo pipefail
BUILD=$1
ROOT=$2
[ -n "${DISPLAY:-}" ] || { echo "needs DISPLAY"; exit 1; }
T=$(mktemp -d "${TMPDIR:-/tmp}/e2e-install.XXXXXX")
SIM=
cleanup() {
  [ -n "$SIM" ] && kill "$SIM" 2>/dev/null || true
  env -u BUILD "$T/prefix/bin/sidecar-unit" stop "$T/unit" >/dev/null 2>&1 || true
  rm -rf "$T"
}
trap cleanup EXIT
cmake --install "$BUILD" --prefix "$T/prefix" >/dev/null
P=$T/prefix
for f in bin/CtrlMain bin/TimerHandler bin/OpeningRogo bin/EndingRogo bin/sidecar-init bin/sidecar-unit \
         bin/sidecar-check bin/sidecar-log bin/sidecar-bus share/sidecar/data/HXA_PREFIX.txt \
         share/sidecar/assets/ColorDef.txt lib/systemd/user/sidecar.service share/sidecar/packaging/sidecar-x-session; do
  [ -e "$P/$f" ] || { echo "FAIL: $f is not installed"; exit 1; }
done
grep -q "^ExecStart=$P/bin/sidecar-unit start" "$P/lib/systemd/user/sidecar.service" ||
  { echo "FAIL: the unit file does not name the prefix"; exit 1; }
# The installed tools find their data by themselves.
cd "$T"
env -u SIDECAR_DATA -u BUILD "$P/bin/sidecar-init" "$T/unit" >/dev/null
(cd "$T/unit" && exec "$P/bin/radiosim" --system-file "$T/unit" "$ROOT/tools/radiosim/scenarios/startup.txt" \
  >"$T/radiosim.out" 2>&1) &
SIM=$!
for _ in $(seq 100); do grep -q port "$T/radiosim.out" 2>/dev/null && break; sleep 0.1; done
env -u BUILD "$P/bin/sidecar-unit" start "$T/unit"
env -u BUILD "$P/bin/sidecar-unit" log "$T/unit"
env -u BUILD "$P/bin/sidecar-unit" stop "$T/unit"
echo "installed unit started and stopped"
