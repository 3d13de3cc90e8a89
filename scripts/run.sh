#!/usr/bin/env bash
# Installs what is needed, builds the program and its run folder (no tests, no benchmarks:
# scripts/test.sh builds those) and plays the show: in a window when there is a display, else
# headless, writing one frame every 5 s of show time to build/default/run/frames/ and a
# progress line every few seconds to stderr. Extra arguments go to velmora (default: win).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh default velmora_run
cd build/default/run
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The whole show (511 s) in fixed 20 ms steps, as fast as the machine renders it.
  export VELMORA_HEADLESS=1
  export VELMORA_STEP_MS=${VELMORA_STEP_MS:-20}
  export VELMORA_FRAMES=${VELMORA_FRAMES:-25562}
  export VELMORA_SINK=${VELMORA_SINK:-frames}
  # 103 frames of 2.7 MB: one a second would leave 1.4 GB.
  export VELMORA_SINK_EVERY=${VELMORA_SINK_EVERY:-250}
  echo "velmora: no display; playing headless into $(pwd)/${VELMORA_SINK}" >&2
fi
exec ./velmora "${@:-win}"
