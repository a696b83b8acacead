#pragma once

struct SDL_Window;
typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib::detail {

// Copies a painted ARGB32 surface into an SDL window's own surface and shows it.
void PresentSurface(SDL_Window* window, cairo_surface_t* surface);

}  // namespace DuiLib::detail
