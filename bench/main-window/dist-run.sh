#!/usr/bin/env bash
# The distributable's first-window time against the build tree's program, in one run:
# makes dist/vcx-online-installer with scripts/dist.sh and an optimised build tree
# (build/bench) and times both under Xvfb with openbox. Extra arguments: the rounds.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${BUILD_DIR:-$root/build/bench}"
"$root/scripts/dist.sh" --out "$root/build/bench-dist" >/dev/null
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVCX_BUILD_BENCH=ON >/dev/null
ninja -C "$build" vcx-online-installer vcx_skin >/dev/null
exec python3 "$root/bench/main-window/dist_bench.py" "$root/build/bench-dist/vcx-online-installer" \
  "$build/bin/vcx-online-installer" "$@"
