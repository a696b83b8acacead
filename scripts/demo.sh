#!/usr/bin/env bash
# Builds the installer and shows what exists of it today: start-up (skin folder, Config.ini,
# earlier installation, framework release) and teardown, then the local package server over
# HTTPS with its own CA, from which the segmented downloader fetches both signed packages
# into the Downloads folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVCX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vcx-online-installer vcx-reg vcx-fetch vcx_packages

echo
"$build/bin/vcx-online-installer"

state=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$state"' EXIT
mkfifo "$state/ready"
python3 tools/testservers/nginx_https.py --root "$build/bin/packages" --state "$state/nginx" \
  >"$state/ready" &
server=$!
read -r word port ca <"$state/ready"
[[ $word == READY ]] || { echo "the package server did not start" >&2; exit 1; }

downloads="${HOME:-/root}/Downloads"
mkdir -p "$downloads"
echo
echo "Local package server: https://127.0.0.1:$port/ (its CA: $ca)"
for package in framework-web-installer.exe corvexa-setup.exe; do
  echo
  echo "Fetching $package"
  "$build/bin/vcx-fetch" --ca-file "$ca" "https://127.0.0.1:$port/$package" "$downloads"
  if cmp -s "$build/bin/packages/$package" "$downloads/$package"; then
    echo "  $downloads/$package is byte-identical to the served package"
  else
    echo "  $downloads/$package differs from the served package" >&2
    exit 1
  fi
done
