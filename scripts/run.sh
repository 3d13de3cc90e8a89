#!/usr/bin/env bash
# Installs what is needed, builds Velmora and plays the show: in a window when there is a
# display, else headless, writing one frame a second of show time to build/default/run/frames/.
# Extra arguments go to velmora (default: win).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh default
cd build/default/run
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The whole show (511 s) in fixed 20 ms steps, as fast as the machine renders it.
  export VELMORA_HEADLESS=1
  export VELMORA_STEP_MS=${VELMORA_STEP_MS:-20}
  export VELMORA_FRAMES=${VELMORA_FRAMES:-25562}
  export VELMORA_SINK=${VELMORA_SINK:-frames}
  export VELMORA_SINK_EVERY=${VELMORA_SINK_EVERY:-50}
  echo "velmora: no display; playing headless into $(pwd)/${VELMORA_SINK}" >&2
fi
exec ./velmora "${@:-win}"
