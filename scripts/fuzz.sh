#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a few seconds (FUZZ_SECONDS, default 20).
# Targets run side by side, FUZZ_JOBS at a time (default: three of every four processors);
# each keeps its log in build/fuzz/<target>.log and any finding as build/fuzz/<target>-crash-*
# (or -timeout-*: an input that takes longer than FUZZ_TIMEOUT seconds, default 5, fails its target;
# a target's one-time set-up belongs in LLVMFuzzerInitialize, which is not timed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh fuzz
seconds=${FUZZ_SECONDS:-20}
timeout=${FUZZ_TIMEOUT:-5}
jobs=${FUZZ_JOBS:-$(( $(nproc) * 3 / 4 > 0 ? $(nproc) * 3 / 4 : 1 ))}

# $1 is a line of fuzz_targets.txt: the target, then its seed folders.
run_target() {
  local target seeds seconds=$2 timeout=$3
  read -r target seeds <<<"$1"
  local corpus=build/fuzz/corpus/$target
  mkdir -p "$corpus"
  local args=("$corpus") folder
  for folder in $seeds; do [ -d "$folder" ] && args+=("$folder"); done
  if build/fuzz/"$target" -max_total_time="$seconds" -timeout="$timeout" -max_len=65536 -print_final_stats=0 \
       -artifact_prefix=build/fuzz/"$target"- "${args[@]}" >build/fuzz/"$target".log 2>&1; then
    echo "fuzz: $target passed (${seconds}s)"
  else
    echo "fuzz: $target FAILED"; tail -40 build/fuzz/"$target".log; return 1
  fi
}
export -f run_target

grep -v '^$' build/fuzz/fuzz_targets.txt | xargs -P "$jobs" -I{} bash -c 'run_target "$@"' _ {} "$seconds" "$timeout"
