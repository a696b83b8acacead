#!/usr/bin/env bash
# The distributable's first-window time against the build tree's program, in one run:
# makes dist/vcx-online-installer with scripts/dist.sh and times it against the program of
# an optimised build tree under Xvfb with openbox. BUILD_DIR names a tree that is already
# configured (only the program and its skin are brought up to date there); without it
# build/bench is configured for Release. Extra arguments: the rounds.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
if [[ -n "${BUILD_DIR:-}" ]]; then
  build="$BUILD_DIR"
else
  build="$root/build/bench"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVCX_BUILD_BENCH=ON >/dev/null
fi
"$root/scripts/dist.sh" --out "$root/build/bench-dist" >/dev/null
ninja -C "$build" vcx-online-installer vcx_skin >/dev/null
exec python3 "$root/bench/main-window/dist_bench.py" "$root/build/bench-dist/vcx-online-installer" \
  "$build/bin/vcx-online-installer" "$@"
