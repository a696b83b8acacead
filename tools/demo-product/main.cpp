// The demo product: what the installer installs and finally starts. A small window that
// says the product is installed; without a display, one line on the standard output.
//
//   demo-product [--stay]     --stay: without a display, keep running until ended
#include <SDL.h>
#include <cairo.h>
#include <pango/pangocairo.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/Folders.h"

namespace {

// Used for the window, the Cairo image and the SDL surface that wraps its pixels; the text layout
// width is also derived from kWidth.
constexpr int kWidth = 480;
constexpr int kHeight = 200;
constexpr const char* kMessage = "Veltrano Corvexa is installed.";

// A variable counts only when it is set and non-empty; SDL_VIDEODRIVER counts too, so SDL can be
// pointed at a driver without X or Wayland.
bool HasDisplay() {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

void DrawText(cairo_t* cr, const std::string& text, const char* font, double y) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_text(layout, text.c_str(), -1);
    // Pango widths are in Pango units; this leaves a 20-pixel margin on each side, matching the
    // move_to x of 20, so 440 px of centred text in a 480-px window.
    pango_layout_set_width(layout, (kWidth - 40) * PANGO_SCALE);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    cairo_move_to(cr, 20, y);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(description);
    g_object_unref(layout);
}

// Draws into a Cairo ARGB32 image, then wraps those pixels as an SDL surface of the matching
// 32-bit format and copies them onto the window surface.
void Paint(SDL_Window* window, const std::string& location) {
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) {
        return;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.11, 0.14, 0.20);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.95, 0.96, 0.98);
    DrawText(cr, kMessage, "DejaVu Sans Bold 16", 60);
    cairo_set_source_rgb(cr, 0.65, 0.70, 0.78);
    DrawText(cr, location, "DejaVu Sans 10", 110);
    cairo_destroy(cr);
    // Flush before handing Cairo's pixel data to SDL, so all drawing has reached memory.
    cairo_surface_flush(surface);
    // The SDL surface borrows Cairo's buffer without copying it, so it is freed before the Cairo
    // surface is destroyed.
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        cairo_image_surface_get_data(surface), kWidth, kHeight, 32,
        cairo_image_surface_get_stride(surface), SDL_PIXELFORMAT_ARGB8888);
    if (source) {
        // No blending: the copy replaces the window pixels outright instead of mixing in the
        // image's alpha.
        SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
        SDL_BlitSurface(source, nullptr, target, nullptr);
        SDL_FreeSurface(source);
    }
    cairo_surface_destroy(surface);
    SDL_UpdateWindowSurface(window);
}

}  // namespace

int main(int argc, char** argv) {
    const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
    const std::string location = platform::ExecutablePath();
    if (!HasDisplay() || SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("%s (%s)\n", kMessage, location.c_str());
        std::fflush(stdout);
        // pause returns after a handled signal and the loop sleeps again; only a signal that ends
        // the process stops it.
        while (stay) {
            ::pause();
        }
        return 0;
    }
    SDL_Window* window = SDL_CreateWindow("Veltrano Corvexa", SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    if (!window) {
        std::printf("%s (%s)\n", kMessage, location.c_str());
        SDL_Quit();
        return 0;
    }
    Paint(window, location);
    // What started the product (the installer, a test) may read its output: these two lines
    // say it showed its window and why it ended, so an early end is explained.
    std::printf("demo product: window shown\n");
    std::fflush(stdout);
    // Kept if SDL_WaitEvent fails and the loop breaks; the other endings overwrite it.
    const char* ending = "the event queue failed";
    bool running = true;
    while (running) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            break;
        }
        if (event.type == SDL_QUIT) {
            ending = "asked to quit";
            running = false;
        } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) {
            ending = "Escape";
            running = false;
        } else if (event.type == SDL_WINDOWEVENT &&
                   (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)) {
            // Exposure or a size change can leave the window stale, so the whole picture is
            // painted again at its fixed size.
            Paint(window, location);
        }
    }
    std::printf("demo product: ended (%s)\n", ending);
    std::fflush(stdout);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
