#pragma once

#include <optional>

struct SDL_Window;
struct _XDisplay;

namespace DuiLib::detail {

// The X display and window under an SDL window.
struct XWindowRef {
    _XDisplay* display = nullptr;
    unsigned long window = 0;
};

// Empty when the window is null or on another video driver.
std::optional<XWindowRef> XWindowOf(SDL_Window* window);

// The X connection SDL reads a window's events from, as a waiting loop needs it: the
// descriptor to poll (-1 without X), and whether events already sit in Xlib's buffer, where
// no poll sees them. Our own requests are flushed first, so the server waits on nothing.
struct XConnectionState {
    int fd = -1;
    bool queued = false;
};

XConnectionState PrepareXWait(SDL_Window* window);

}  // namespace DuiLib::detail
