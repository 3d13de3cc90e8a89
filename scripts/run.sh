#!/usr/bin/env bash
# Installs what is needed, builds Velmora and plays the show: in a window when there is a
# display, else headless (frames go to the frame sink). Extra arguments go to velmora.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh default
cd build/default/run
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  export VELMORA_HEADLESS=1
fi
exec ./velmora "${@:-win}"
