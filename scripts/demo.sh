#!/usr/bin/env bash
# Builds the installer and shows what exists of it today: start-up (skin folder, Config.ini,
# earlier installation, framework release) and teardown, then the whole installation without
# a window (vcx-install) against the local package server: the remote configuration, the
# segmented download of both signed packages, the joining, the signature check, the
# framework's and the product's installers in order, and the final check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVCX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vcx-online-installer vcx-install vcx-reg \
  vcx_packages vcx_skin package-signer demo-product product-setup-standin framework-web-standin

echo
"$build/bin/vcx-online-installer"

state=$(mktemp -d)
trap 'scripts/package-server.sh stop "$state"; rm -rf "$state"' EXIT
# A rate limit per connection, so that the download lasts long enough to show its progress.
read -r _ port ca config < <(scripts/package-server.sh start "$build" "$state" --limit-rate 256k)
echo
echo "Local package server: https://127.0.0.1:$port/ (its CA: $ca)"
echo "Configuration for it: $config"
echo
"$build/bin/vcx-install" --config "$config"
