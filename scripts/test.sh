#!/usr/bin/env bash
# Installs what is needed, checks the includes against the layers and the file opens against
# the file layer, builds the optimised build and runs every test. With an argument (asan,
# tsan), runs that sanitizer build's tests instead.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
bash scripts/setup.sh
python3 scripts/layer_check.py
python3 scripts/file_door_check.py
bash scripts/build.sh "$preset"
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ctest --preset "$preset"
