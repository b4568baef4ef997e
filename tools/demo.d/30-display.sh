#!/usr/bin/env bash
# Display manager: the start-up logo, pictured once the display manager's
# trace shows its first mode word (the logo, on the controller's status
# request; the radio holds its first status frame until then), then the
# five areas once it has synchronised on the radio's status and drawn the
# announced band scope from a few frames.
set -euo pipefail
. "$ROOT/tools/unit_lib.sh"
unit_new demo-display
echo "trace.recv = 1" >>"$WD/Platform.conf"
unit_radiosim "$ROOT/tools/demo.d/scenarios/display.txt"
unit_start
wait_lines "$WD/SD_IndMain.sdlog" '^MODE ' 1
shot display-logo
: >"$WD/go.00"
wait_lines "$WD/SD_IndMain.sdlog" '^SYNC ' 1
wait_lines "$WD/SD_IndRecv.sdlog" '^RX 03 ' 4
shot display-bandscope
