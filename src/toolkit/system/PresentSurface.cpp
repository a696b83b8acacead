#include "toolkit/system/PresentSurface.h"

#include <SDL.h>
#include <cairo.h>

namespace DuiLib::detail {

SDL_Surface* WrapCairoSurface(cairo_surface_t* surface) {
    return SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface), 32, cairo_image_surface_get_stride(surface),
        SDL_PIXELFORMAT_ARGB8888);
}

void PresentSurface(SDL_Window* window, cairo_surface_t* surface) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) {
        return;
    }
    cairo_surface_flush(surface);
    SDL_Surface* source = WrapCairoSurface(surface);
    if (!source) {
        return;
    }
    // The window surface has no alpha: copy, never blend.
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window);
}

}  // namespace DuiLib::detail
