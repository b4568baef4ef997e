#!/bin/sh
# Records the radio streams of the golden replays from radiosim's scenarios.
#   tests/golden/record_streams.sh BUILD_DIR
# Then regenerate the expected outputs:
#   SIDECAR_REGEN_GOLDEN=1 ctest --test-dir BUILD_DIR -R golden
set -eu
build=${1:?usage: record_streams.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
scen=$here/../../tools/radiosim/scenarios
for s in startup screens scope_single scope_window scope_dual mixed; do
  "$build/tools/radiosim/radiosim" --record "$here/streams/$s.rec" "$scen/$s.txt"
done
