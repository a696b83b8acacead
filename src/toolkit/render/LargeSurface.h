#pragma once

typedef struct _cairo_surface cairo_surface_t;

#include <cstddef>

namespace DuiLib {

// Cairo's limit for an image surface's side.
inline constexpr int kLargestSurfaceSide = 32767;

// From this size a picture's pixel memory goes on huge pages; below it an ordinary allocation
// is as quick.
inline constexpr std::size_t kLargePixelBytes = std::size_t{1} << 20;

// A cleared ARGB32 image surface, as cairo_image_surface_create makes it; one of a window's
// size lives on huge pages (platform::LargeBuffer), so that its first drawing does not pay a
// fault for every page. On failure a surface in an error state, as Cairo's own.
cairo_surface_t* CreateArgbSurface(int width, int height);

}  // namespace DuiLib
