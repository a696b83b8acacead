#include "toolkit/system/GLibDispatch.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace DuiLib::detail {

namespace {

std::atomic<bool> g_enabled{false};

// One prepare, poll, check and dispatch round of the default context, with the X connection
// polled beside GLib's own descriptors.
void Iterate(int delayMs, int xfd) {
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) {
        return;  // another thread runs it; nothing of ours to do there
    }
    gint priority = G_PRIORITY_DEFAULT;
    g_main_context_prepare(context, &priority);
    std::vector<GPollFD> fds(8);
    gint timeout = -1;
    gint count = 0;
    while ((count = g_main_context_query(context, priority, &timeout, fds.data(),
                                         static_cast<gint>(fds.size()))) >
           static_cast<gint>(fds.size())) {
        fds.resize(static_cast<size_t>(count));
    }
    fds.resize(static_cast<size_t>(count));
    if (xfd >= 0) {
        fds.push_back({xfd, G_IO_IN, 0});
    }
    int wait = timeout < 0 ? delayMs : delayMs < 0 ? timeout : std::min(timeout, delayMs);
    g_poll(fds.data(), static_cast<guint>(fds.size()), wait);
    if (g_main_context_check(context, priority, fds.data(), count)) {
        g_main_context_dispatch(context);
    }
    g_main_context_release(context);
}

}  // namespace

void EnableGLibDispatch() {
    g_enabled = true;
}

bool GLibDispatchEnabled() {
    return g_enabled.load();
}

void DispatchGLibReady() {
    if (g_enabled.load()) {
        Iterate(0, -1);
    }
}

void WaitWithGLib(int delayMs, int xfd, bool xQueued) {
    Iterate(xQueued ? 0 : delayMs, xfd);
}

void WakeGLib() {
    if (g_enabled.load()) {
        g_main_context_wakeup(g_main_context_default());
    }
}

}  // namespace DuiLib::detail
