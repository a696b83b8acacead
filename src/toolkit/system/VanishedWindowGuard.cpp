#include "toolkit/system/VanishedWindowGuard.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <atomic>

namespace DuiLib::detail {
namespace {

std::atomic<XErrorHandler> g_previous{nullptr};

// Answers to another client (a selection reply, a client message) are sent to its window;
// when that window is gone there is nobody left to answer.
bool IsAnswerToVanishedWindow(const XErrorEvent& error) {
    return error.error_code == BadWindow &&
           (error.request_code == X_SendEvent || error.request_code == X_ChangeProperty);
}

int OnXError(Display* display, XErrorEvent* error) {
    if (IsAnswerToVanishedWindow(*error)) {
        return 0;
    }
    const XErrorHandler previous = g_previous.load();
    return previous ? previous(display, error) : 0;
}

}  // namespace

void GuardAgainstVanishedWindows() {
    const XErrorHandler previous = XSetErrorHandler(OnXError);
    if (previous != OnXError) {
        g_previous = previous;
    }
}

}  // namespace DuiLib::detail
