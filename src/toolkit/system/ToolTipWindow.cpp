/*
 * Keeps one SDL tooltip window per owner. The first Show makes it hidden, at the surface's size
 * and at the point scaled to display pixels; later calls resize and move it instead, and every
 * Show makes it visible before copying the surface in.
 */
#include "toolkit/system/ToolTipWindow.h"

#include <SDL.h>
#include <cairo.h>

#include "toolkit/base/UiScale.h"
#include "toolkit/system/MessageQueue.h"
#include "toolkit/system/PresentSurface.h"

namespace DuiLib::detail {

ToolTipWindow::~ToolTipWindow() {
    if (window_) {
        SDL_DestroyWindow(window_);
    }
}

bool ToolTipWindow::Show(cairo_surface_t* surface, POINT screen) {
    if (!surface || !EnsureVideo()) {
        return false;
    }
    int w = cairo_image_surface_get_width(surface);
    int h = cairo_image_surface_get_height(surface);
    if (!window_) {
        window_ = SDL_CreateWindow("", ToDisplay(screen.x), ToDisplay(screen.y), w, h,
                                   SDL_WINDOW_TOOLTIP | SDL_WINDOW_BORDERLESS |
                                       SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_HIDDEN);
        if (!window_) {
            return false;
        }
    } else {
        // The surface is already in display pixels, so its size is the window's size and the copy
        // fills the window exactly.
        SDL_SetWindowSize(window_, w, h);
        SDL_SetWindowPosition(window_, ToDisplay(screen.x), ToDisplay(screen.y));
    }
    SDL_ShowWindow(window_);
    PresentSurface(window_, surface);
    return true;
}

void ToolTipWindow::Hide() {
    if (window_) {
        SDL_HideWindow(window_);
    }
}

}  // namespace DuiLib::detail
