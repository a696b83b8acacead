#pragma once

#include "toolkit/base/UIDefs.h"

struct SDL_Window;
typedef struct _cairo_surface cairo_surface_t;

namespace DuiLib::detail {

// The small window a tooltip shows in: of the tooltip type, which on X11 makes it
// override-redirect, so the window manager neither decorates, places nor focuses it, and it
// is left out of the task bar. It takes no part in the message queue: nothing it gets is
// input for the toolkit. Made at the first Show, kept (hidden) until the owner goes.
class ToolTipWindow {
public:
    ToolTipWindow() = default;
    ~ToolTipWindow();
    ToolTipWindow(const ToolTipWindow&) = delete;
    ToolTipWindow& operator=(const ToolTipWindow&) = delete;

    // Shows a painted ARGB32 surface (display pixels) with its top-left corner at a screen
    // point (layout units); false when no window could be made.
    bool Show(cairo_surface_t* surface, POINT screen);
    void Hide();

private:
    SDL_Window* window_ = nullptr;
};

}  // namespace DuiLib::detail
