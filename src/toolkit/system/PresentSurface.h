#pragma once

#include <cstddef>

struct SDL_Surface;
struct SDL_Window;
typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib::detail {

// An SDL surface over the pixels of an ARGB32 surface (no copy; free it before the cairo
// surface goes). Null when SDL refuses.
SDL_Surface* WrapCairoSurface(cairo_surface_t* surface);

// The window's own frame buffer, made now if it was not yet: its pixels and size in bytes
// (null and 0 when SDL has none for it).
void* FrameBufferOf(SDL_Window* window, std::size_t* bytes);

// Copies a painted ARGB32 surface into an SDL window's own surface and shows it.
void PresentSurface(SDL_Window* window, cairo_surface_t* surface);

}  // namespace DuiLib::detail
