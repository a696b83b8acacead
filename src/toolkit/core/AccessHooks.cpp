#include "toolkit/core/AccessHooks.h"

namespace DuiLib {

namespace {
// Window thread only, like the controls it hears about.
IAccessListener* g_listener = nullptr;
}  // namespace

void SetAccessListener(IAccessListener* listener) {
    g_listener = listener;
}

IAccessListener* GetAccessListener() {
    return g_listener;
}

}  // namespace DuiLib
