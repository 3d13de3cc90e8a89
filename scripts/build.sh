#!/usr/bin/env bash
# Configures and builds one preset: default, asan, tsan or fuzz. Further arguments name the
# targets to build (default: all of them, tests and benchmarks included).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" "${targets[@]}"
