#!/usr/bin/env bash
# The runtime: a working directory made by the installer, the event bus
# through the X server, and the (empty) process directory.
set -euo pipefail
"$BUILD/tools/sidecar-init" "$OUT/unit" --radio /dev/null
"$BUILD/tools/bus/sidecar-bus" "$OUT/unit" ping
"$BUILD/tools/bus/sidecar-bus" "$OUT/unit" list
