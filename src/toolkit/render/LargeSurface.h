#pragma once

typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib {

// A cleared ARGB32 image surface, as cairo_image_surface_create makes it; one of a window's
// size lives on huge pages (platform::LargeBuffer), so that its first drawing does not pay a
// fault for every page. On failure a surface in an error state, as Cairo's own.
cairo_surface_t* CreateArgbSurface(int width, int height);

}  // namespace DuiLib
