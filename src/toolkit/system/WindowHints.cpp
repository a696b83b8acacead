/*
 * Small window-system touches beside SDL: the pointer shape through cached SDL system cursors and,
 * on X11 only, the modal state, the dialog type, a pointer-button query and an unchecked move made
 * directly on the native window. Each X11 step returns or gives a fallback answer when the SDL
 * window has no X11 side. The steps that change the window flush their requests so they go out at
 * once.
 */
#include "toolkit/system/WindowHints.h"

#include <SDL.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>

#include "toolkit/system/XConnection.h"

namespace DuiLib::detail {

void ShowPointer(UIPointer shape) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        return;
    }
    // Made once, kept for the life of the process (as SDL keeps its default one).
    static std::array<SDL_Cursor*, 3> cursors{};
    // This starts as Arrow, but the check below also needs the cursor to exist, so a first Arrow
    // request still creates and sets it.
    static UIPointer shown = UIPointer::Arrow;
    auto index = static_cast<std::size_t>(shape);
    if (shape == shown && cursors[index]) {
        return;
    }
    if (!cursors[index]) {
        static constexpr std::array<SDL_SystemCursor, 3> kSystem{
            SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_HAND};
        cursors[index] = SDL_CreateSystemCursor(kSystem[index]);
    }
    // When SDL cannot make the cursor, the shown shape stays as it was and the next call tries
    // again.
    if (cursors[index]) {
        SDL_SetCursor(cursors[index]);
        shown = shape;
    }
}

void MarkModal(SDL_Window* window, bool mapped) {
    const auto native = XWindowOf(window);
    if (!native) {
        return;
    }
    Display* display = native->display;
    Window xwindow = native->window;
    Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom modal = XInternAtom(display, "_NET_WM_STATE_MODAL", False);
    // Not yet mapped: the state is appended to the property, keeping any atoms already there, for
    // the window manager to read when it maps the window.
    if (!mapped) {
        XChangeProperty(display, xwindow, state, XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<unsigned char*>(&modal), 1);
    } else {
        // Mapped: the change goes to the root window as a _NET_WM_STATE client message carrying
        // the add action and the modal atom.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = xwindow;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
        event.xclient.data.l[1] = static_cast<long>(modal);
        event.xclient.data.l[3] = 1;  // from an application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XFlush(display);
}

bool IsPrimaryButtonDown(SDL_Window* window) {
    const auto native = XWindowOf(window);
    if (!native) {
        return true;
    }
    Window root = 0;
    Window child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(native->display, native->window, &root, &child, &rootX, &rootY, &x, &y,
                       &mask)) {
        // No answer (the pointer is on another screen) counts as down, so the drag is still
        // allowed.
        return true;
    }
    return (mask & Button1Mask) != 0;
}

bool MoveUnmappedWindow(SDL_Window* window, int x, int y) {
    const auto native = XWindowOf(window);
    if (!native) {
        return false;
    }
    XMoveWindow(native->display, native->window, x, y);
    XFlush(native->display);
    return true;
}

void MarkDialog(SDL_Window* window) {
    const auto native = XWindowOf(window);
    if (!native) {
        return;
    }
    Display* display = native->display;
    Atom type = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    Atom dialog = XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    XChangeProperty(display, native->window, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&dialog), 1);
    XFlush(display);
}

}  // namespace DuiLib::detail
