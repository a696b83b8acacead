#pragma once

struct SDL_Surface;
struct SDL_Window;
typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib::detail {

// An SDL surface over the pixels of an ARGB32 surface (no copy; free it before the cairo
// surface goes). Null when SDL refuses.
SDL_Surface* WrapCairoSurface(cairo_surface_t* surface);

// Copies a painted ARGB32 surface into an SDL window's own surface and shows it.
void PresentSurface(SDL_Window* window, cairo_surface_t* surface);

}  // namespace DuiLib::detail
