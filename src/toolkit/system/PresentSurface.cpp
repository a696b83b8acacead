#include "toolkit/system/PresentSurface.h"

#include <SDL.h>
#include <cairo.h>

namespace DuiLib::detail {

namespace {

SDL_Surface* WrapAs(cairo_surface_t* surface, Uint32 format) {
    return SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(surface), cairo_image_surface_get_width(surface),
        cairo_image_surface_get_height(surface), 32, cairo_image_surface_get_stride(surface),
        format);
}

}  // namespace

SDL_Surface* WrapCairoSurface(cairo_surface_t* surface) {
    return WrapAs(surface, SDL_PIXELFORMAT_ARGB8888);
}

void* FrameBufferOf(SDL_Window* window, std::size_t* bytes) {
    *bytes = 0;
    SDL_Surface* frame = SDL_GetWindowSurface(window);
    if (!frame || !frame->pixels || frame->pitch <= 0 || frame->h <= 0) {
        return nullptr;
    }
    *bytes = static_cast<std::size_t>(frame->pitch) * static_cast<std::size_t>(frame->h);
    return frame->pixels;
}

void PresentSurface(SDL_Window* window, cairo_surface_t* surface) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) {
        return;
    }
    cairo_surface_flush(surface);
    // A window surface without alpha takes the colour bytes as they are: read as that
    // format, the copy is one block move instead of a conversion of every pixel.
    const bool opaqueTarget = target->format->format == SDL_PIXELFORMAT_RGB888;
    SDL_Surface* source =
        opaqueTarget ? WrapAs(surface, SDL_PIXELFORMAT_RGB888) : WrapCairoSurface(surface);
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
