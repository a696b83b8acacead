#!/usr/bin/env bash
# Download benchmark: vcx-fetch against curl and aria2c on a 300 MiB file served by nginx over
# HTTPS on loopback, uncapped and capped per connection; the merge against cp; peak memory.
# Installs nginx, aria2 and curl when missing, builds the programs it measures (Release) in
# build/bench, and prints the table. Environment: RUNS (default 3), SIZE_MIB (default 300).
set -euo pipefail
cd "$(dirname "$0")/../.."

missing=()
for package in nginx aria2 curl python3 openssl cmake ninja-build g++; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVCX_SANITIZE= \
  -DVCX_BUILD_BENCH=ON >build/bench.configure.log 2>&1 || { cat build/bench.configure.log; exit 1; }
ninja -C build/bench vcx-fetch vcx-merge-bench >/dev/null
exec python3 bench/download/bench.py --bin build/bench/bin --runs "${RUNS:-3}" \
  --size-mib "${SIZE_MIB:-300}" "$@"
