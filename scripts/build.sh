#!/usr/bin/env bash
# Configures and builds one preset: default, asan, tsan or fuzz. Further arguments name the
# targets to build (default: all of them, tests and benchmarks included).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true
targets=()
for target in "$@"; do targets+=(--target "$target"); done
# VELMORA_WERROR=ON in the environment (CI) turns warnings into errors; unset, the build
# folder keeps what it was configured with.
werror=()
if [ -n "${VELMORA_WERROR:-}" ]; then werror=(-DVELMORA_WERROR="$VELMORA_WERROR"); fi
cmake --preset "$preset" "${werror[@]}" >/dev/null
# VELMORA_BUILD_JOBS: compile jobs (default: one a processor), for a build beside other work.
cmake --build --preset "$preset" -j "${VELMORA_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
