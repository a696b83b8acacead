#!/usr/bin/env bash
# Installs, when missing, the Debian packages the build, the tests and the demo need.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git
  libcurl4-openssl-dev libssl-dev zlib1g-dev libboost-dev libboost-locale-dev
  libsdl2-dev libcairo2-dev libpango1.0-dev libpng-dev libdeflate-dev libpugixml-dev libgtest-dev gettext
  libx11-dev libxext-dev libxfixes-dev x11-utils adwaita-icon-theme
  fonts-dejavu-core fonts-ipafont-gothic fonts-wqy-microhei
  xvfb openbox xdotool imagemagick nginx python3 openssl gdb curl aria2 procps
  xdg-utils
  python3-cairo ccache tinyproxy-bin
  libatk1.0-dev libatk-bridge2.0-dev at-spi2-core dbus python3-pyatspi
  debootstrap dpkg-dev
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
