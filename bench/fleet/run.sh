#!/usr/bin/env bash
# Fleet benchmark: CLIENTS (default 50) installers started within one second against a
# server that answers 503 for OUTAGE (default 20) seconds and then serves the package; once
# with a server that says nothing more, once with one that sends Retry-After. Each is run with
# the fixed pause of earlier versions (Retry-After ignored) and with the spread pause
# (Retry-After followed), side by side: the peak requests a second during the outage and the
# time until the last client has its package. Builds vcx-fleet-bench (Release) in build/bench.
# Environment: CLIENTS, OUTAGE, RETRY_AFTER (the server's value, default 5), SIZE_KIB (default
# 1024).
set -euo pipefail
cd "$(dirname "$0")/../.."

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVCX_SANITIZE= \
  -DVCX_BUILD_BENCH=ON >build/bench.configure.log 2>&1 || { cat build/bench.configure.log; exit 1; }
ninja -C build/bench vcx-fleet-bench >/dev/null
exec python3 bench/fleet/fleet.py --bench build/bench/bin/vcx-fleet-bench \
  --clients "${CLIENTS:-50}" --outage "${OUTAGE:-20}" --retry-after "${RETRY_AFTER:-5}" \
  --size-kib "${SIZE_KIB:-1024}"
