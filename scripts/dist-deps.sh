#!/usr/bin/env bash
# scripts/dist-deps.sh PREFIX
#
# Builds, once, the static libraries the distributable carries although Debian ships them
# only shared or with far more than we use: libcurl for HTTP(S) over OpenSSL and zlib only,
# and SDL2 with the X11 video driver only (no audio, input devices, Wayland or KMS, whose
# libraries a desktop may lack in the versions Debian links), without its renderers and
# without its dynamic API, whose table of every function keeps the linker from dropping
# any of them; and pugixml, whose Debian archive is one section the linker keeps whole.
# All are built for size. The sources are Debian 12's,
# patches applied, fetched with apt-get source through a private source list (the machine's
# own apt configuration is left as it is). Installs into PREFIX; a second run with the same
# sources does nothing.
set -euo pipefail

prefix="$(realpath -m "$1")"
work="$prefix.work"
stamp="$prefix/.complete"
if [[ -f "$stamp" ]]; then
  exit 0
fi
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
if [[ -f "$stamp" ]]; then
  exit 0
fi

mkdir -p "$work/apt/lists/partial" "$work/apt/etc"
# Object files name no build folder, so the libraries are the same wherever they are made.
flags="-Os -DNDEBUG -ffunction-sections -fdata-sections -fPIC -ffile-prefix-map=$work=."

cat >"$work/apt/etc/source.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
apt_private=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$work/apt/etc"
             -o "Dir::State::Lists=$work/apt/lists" -o APT::Sandbox::User=root)
if ! command -v dpkg-source >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends dpkg-dev >/dev/null
fi
apt-get -qq "${apt_private[@]}" update

fetch() {  # fetch SOURCE-PACKAGE FOLDER: the unpacked, patched source tree
  local package="$1" folder="$2"
  if [[ ! -d "$work/$folder" ]]; then
    (cd "$work" && rm -rf "src-$package" && mkdir "src-$package" && cd "src-$package" &&
       apt-get -qq "${apt_private[@]}" source "$package" >/dev/null 2>&1 &&
       mv "$(find . -mindepth 1 -maxdepth 1 -type d | head -n1)" "../$folder")
  fi
}

fetch curl curl
cmake -S "$work/curl" -B "$work/curl-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
  -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DCURL_ZLIB=ON -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
  -DCURL_DISABLE_ALTSVC=ON -DCURL_DISABLE_COOKIES=ON -DCURL_DISABLE_DOH=ON -DCURL_DISABLE_HSTS=ON \
  -DCURL_DISABLE_MIME=ON -DCURL_DISABLE_NETRC=ON -DCURL_DISABLE_PROGRESS_METER=ON \
  -DCURL_DISABLE_GETOPTIONS=ON -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_LIBSSH=OFF \
  -DCURL_USE_GSSAPI=OFF -DENABLE_ARES=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF \
  -DCURL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt -DCURL_CA_PATH=/etc/ssl/certs \
  >"$work/curl-configure.log"
cmake --build "$work/curl-build" -j2 >"$work/curl-build.log"
cmake --install "$work/curl-build" >/dev/null

fetch libsdl2 sdl2
# A static copy cannot be swapped for another SDL at run time anyway.
sed -i 's/^#define SDL_DYNAMIC_API 1$/#define SDL_DYNAMIC_API 0/' "$work/sdl2/src/dynapi/SDL_dynapi.h"
grep -q '^#define SDL_DYNAMIC_API 0$' "$work/sdl2/src/dynapi/SDL_dynapi.h"
cmake -S "$work/sdl2" -B "$work/sdl2-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS_RELEASE="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_STATIC_PIC=ON -DSDL_TEST=OFF \
  -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF \
  -DSDL_POWER=OFF -DSDL_RENDER=OFF -DSDL_OPENGL=OFF -DSDL_OFFSCREEN=OFF -DSDL_DUMMYVIDEO=OFF \
  -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_WAYLAND=OFF -DSDL_KMSDRM=OFF -DSDL_VULKAN=OFF -DSDL_OPENGLES=OFF \
  -DSDL_DBUS=OFF -DSDL_IBUS=OFF -DSDL_LIBSAMPLERATE=OFF -DSDL_X11=ON -DSDL_X11_SHARED=OFF \
  -DSDL_X11_XINPUT=ON -DSDL_X11_XRANDR=ON -DSDL_X11_XSCRNSAVER=OFF -DSDL_X11_XDBE=OFF \
  -DSDL_X11_XCURSOR=ON -DSDL_X11_XFIXES=ON -DSDL_X11_XSHAPE=ON \
  >"$work/sdl2-configure.log"
cmake --build "$work/sdl2-build" -j2 >"$work/sdl2-build.log"
cmake --install "$work/sdl2-build" >/dev/null

fetch pugixml pugixml
cmake -S "$work/pugixml" -B "$work/pugixml-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="$flags" -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib \
  -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF >"$work/pugixml-configure.log"
cmake --build "$work/pugixml-build" -j2 >"$work/pugixml-build.log"
cmake --install "$work/pugixml-build" >/dev/null

touch "$stamp"
