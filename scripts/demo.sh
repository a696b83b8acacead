#!/usr/bin/env bash
# The demo: builds the installer and its signed stand-in packages, serves the packages and the
# remote configuration from nginx on loopback over HTTPS with a certificate authority made for
# the run (scripts/package-server.sh), points `config_host` and `ca_bundle` of the build's
# Config.ini at that server, and runs the installer.
#
# On a display (DISPLAY set) the installer opens there for you to click through; it installs
# for real (/opt/VeltranoCorvexa as root, ~/Downloads, the registry store). Without one it
# runs under Xvfb with openbox on private folders, is clicked through with xdotool in English
# and Japanese, and leaves a screenshot of every page in the folder it names at the end
# ($VCX_DEMO_SHOTS, default ./demo-screenshots). The server is stopped at the end either way;
# nothing is left running.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build/demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVCX_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target vcx-online-installer vcx-install vcx-reg \
  vcx_packages vcx_skin package-signer demo-product product-setup-standin framework-web-standin

if [[ -n ${DISPLAY:-} ]]; then
  state=$(mktemp -d)
  trap 'scripts/package-server.sh stop "$state"; rm -rf "$state"' EXIT
  read -r _ port ca _ < <(scripts/package-server.sh start "$build" "$state" \
    --write-config "$build/bin/skin_anima/Config.ini")
  echo "Package server: https://127.0.0.1:$port/ (its authority: $ca)"
  echo "Starting the installer on $DISPLAY"
  "$build/bin/vcx-online-installer"
else
  shots=${VCX_DEMO_SHOTS:-$PWD/demo-screenshots}
  echo "No display: the installer runs under Xvfb with openbox, clicked through with xdotool"
  python3 scripts/demo_xvfb.py "$build/bin" "$shots"
fi
