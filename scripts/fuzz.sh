#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a few seconds (FUZZ_SECONDS, default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh fuzz
seconds=${FUZZ_SECONDS:-20}
status=0
while read -r target; do
  [ -n "$target" ] || continue
  corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  seeds=tests/fuzz/seeds/$target
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  echo "fuzz: $target for ${seconds}s"
  if ! build/fuzz/"$target" -max_total_time="$seconds" -max_len=65536 -print_final_stats=0 \
        -artifact_prefix=build/fuzz/"$target"- "${args[@]}" >build/fuzz/"$target".log 2>&1; then
    echo "fuzz: $target FAILED"; tail -40 build/fuzz/"$target".log; status=1
  fi
done < build/fuzz/fuzz_targets.txt
exit $status
