#!/usr/bin/env bash
# Builds and runs the effects benchmark in an optimised build of its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVCX_BUILD_BENCH=ON >/dev/null
ninja -C "$build" effects-bench >/dev/null
exec "$build/bin/effects-bench" "$@"
