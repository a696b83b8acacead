find_package(Threads REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
find_package(Boost 1.74 REQUIRED COMPONENTS locale)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo)
find_package(pugixml REQUIRED)
find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)

# The distributable (scripts/dist.sh) carries what a stock desktop lacks: SDL2, pugixml and
# libcurl are linked statically (SDL2 and libcurl from the reduced builds of
# scripts/dist-deps.sh, found through CMAKE_PREFIX_PATH); everything else stays shared.
option(VCX_DIST "Link for the one-file distributable" OFF)
if(VCX_DIST)
  set_property(TARGET pugixml::pugixml PROPERTY INTERFACE_LINK_LIBRARIES pugixml::static)
  # The reduced SDL2's own sdl2.pc names its X11 libraries in a form the linker refuses
  # ("-l/usr/lib/.../libX11.so"), so the static library and its X11 libraries are named here.
  find_library(VCX_SDL2_STATIC NAMES libSDL2.a REQUIRED)
  set_property(TARGET PkgConfig::SDL2 PROPERTY INTERFACE_LINK_LIBRARIES
               ${VCX_SDL2_STATIC} X11 Xext Xcursor Xi Xfixes Xrandr m rt dl Threads::Threads)
endif()
