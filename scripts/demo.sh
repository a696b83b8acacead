#!/usr/bin/env bash
# Builds the installer and runs it. Until the windows exist it runs start-up and the
# teardown, and prints what start-up found.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVCX_BUILD_BENCH=OFF >/dev/null
cmake --build build/demo -j "$(nproc)" --target vcx-online-installer vcx-reg
exec build/demo/bin/vcx-online-installer
