#include "toolkit/system/XConnection.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace DuiLib::detail {

std::optional<XWindowRef> XWindowOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return XWindowRef{info.info.x11.display, info.info.x11.window};
}

XConnectionState PrepareXWait(SDL_Window* window) {
    // Every SDL window of the process shares one connection.
    static Display* display = nullptr;
    if (!display) {
        if (const auto native = XWindowOf(window)) {
            display = native->display;
        }
    }
    if (!display) {
        return {};
    }
    return {ConnectionNumber(display), XEventsQueued(display, QueuedAfterFlush) > 0};
}

}  // namespace DuiLib::detail
