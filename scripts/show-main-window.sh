#!/bin/sh
# Builds the installer program and shows its options window on the user's display
# ($DISPLAY). Install Now prints the chosen folder, language and opt-in; the close button asks
# first. Run as the user who would install: the product folder is created on Install Now.
set -eu
cd "$(dirname "$0")/.."
if [ ! -f build/normal/build.ninja ]; then
    cmake -S . -B build/normal -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build/normal -j2 --target vcx-online-installer
exec build/normal/bin/vcx-online-installer
