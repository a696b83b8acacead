#include "toolkit/system/ForeignWindow.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include "toolkit/system/XConnection.h"

namespace DuiLib::detail {

namespace {

// A window that is gone (its owner died) gives an X error, not a crash of the asker.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

std::uint64_t NativeWindowId(SDL_Window* window) {
    const auto native = XWindowOf(window);
    if (!native) {
        return 0;
    }
    return static_cast<std::uint64_t>(native->window);
}

bool BringNativeWindowForward(std::uint64_t id) {
    if (id == 0) {
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return false;
    }
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    const auto window = static_cast<Window>(id);
    XWindowAttributes attributes{};
    const bool exists = XGetWindowAttributes(display, window, &attributes) != 0;
    if (exists) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        // Source 2: the user asked (by starting the program again), which a window manager
        // honours over its focus-stealing rules.
        event.xclient.data.l[0] = 2;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(display, False);
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return exists;
}

}  // namespace DuiLib::detail
