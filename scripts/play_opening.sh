#!/usr/bin/env bash
# Plays the show's first 60 s (40 ms steps, 1,500 frames) headless with one build's program,
# from that build's run folder, and fails on a non-zero exit or any sanitizer report.
#   [OPENING_STEP_MS=MS] scripts/play_opening.sh asan|tsan|default
# OPENING_STEP_MS plays the same 60 s in fewer, longer steps: the ThreadSanitizer build takes
# about 1.3 s a frame here (31 minutes for 1,500 frames), so CI gives it 200 ms steps (300 frames).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:?usage: play_opening.sh asan|tsan|default}
run=build/$preset/run
[ -x "$run/velmora" ] || { echo "play_opening: no program in $run (build the $preset preset first)" >&2; exit 1; }
# Reports from third-party libraries' own threads are theirs (see the files).
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan_third_party.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan_third_party.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
lock=$(mktemp -d)
err=$(mktemp)
trap 'rm -rf "$lock" "$err"' EXIT
step=${OPENING_STEP_MS:-40}
frames=$(( 60000 / step ))
start=$(date +%s)
status=0
(cd "$run" && env XDG_RUNTIME_DIR="$lock" VELMORA_HEADLESS=1 VELMORA_STEP_MS=$step VELMORA_FRAMES=$frames \
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ./velmora win >/dev/null 2>"$err") || status=$?
echo "play_opening: $preset played 60 s of the show ($frames frames of $step ms) in $(( $(date +%s) - start )) s, exit $status"
if grep -E "ERROR: AddressSanitizer|ERROR: LeakSanitizer|WARNING: ThreadSanitizer|runtime error:" "$err" >&2; then
  echo "play_opening: $preset: sanitizer report above" >&2
  exit 1
fi
[ "$status" -eq 0 ] || { tail -20 "$err" >&2; exit 1; }
