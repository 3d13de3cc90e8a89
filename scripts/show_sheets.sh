#!/usr/bin/env bash
# Contact sheets of a recorded show: one PNG per 30 s window, its frames every 2 s of show time
# in rows of five, left to right. Reads the AVI the show's test fixture keeps (a frame every
# 2 s, build/default/show-runs/run1/show.avi by default) and writes window00.png ... window17.png
# (the last one holds what follows the seventeenth window: the about screen).
# Usage: bash scripts/show_sheets.sh [AVI] [OUT_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
avi=${1:-build/default/show-runs/run1/show.avi}
out=${2:-build/default/show-sheets}
frame_s=2        # show time between two frames of the AVI
window_s=30
per=$((window_s / frame_s))
[ -f "$avi" ] || { echo "show_sheets: no $avi (run: ctest --preset default -R ShowRuns)" >&2; exit 1; }
mkdir -p "$out"
count=$(ffprobe -v error -count_packets -select_streams v:0 -show_entries stream=nb_read_packets -of csv=p=0 "$avi")
windows=$(((count + per - 1) / per))
for ((w = 0; w < windows; w++)); do
  first=$((w * per))
  name=$(printf '%s/window%02d.png' "$out" "$w")
  # Each tile is labelled by its show time through its place: row r, column c is
  # (first + 5r + c) x 2 s.
  ffmpeg -v error -y -i "$avi" \
    -vf "select='between(n\,$first\,$((first + per - 1)))',scale=384:216,pad=388:220:2:2:gray,tile=5x$(((per + 4) / 5))" \
    -frames:v 1 -fps_mode passthrough "$name"
  echo "$name: show time $((first * frame_s)) s to $(((first + per - 1) * frame_s)) s" >&2
done
