#!/usr/bin/env bash
# Builds the first-paint benchmark in an optimised build of its own and runs it under Xvfb
# with openbox: the time from starting the installer to its options window's first paint,
# against the time from starting a trivial SDL window to its first frame, in the same run.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build/bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVCX_BUILD_BENCH=ON >/dev/null
ninja -C "$build" main-window-first-paint >/dev/null
exec python3 "$root/bench/main-window/bench.py" "$build/bin/main-window-first-paint" "$@"
