#include "toolkit/access/Accessibility.h"

#include <atk-bridge.h>

#include "toolkit/access/AccessRoot.h"
#include "toolkit/access/AccessTree.h"
#include "toolkit/access/BusProbe.h"
#include "toolkit/base/Diagnostics.h"
#include "toolkit/system/GLibDispatch.h"

namespace DuiLib {

namespace {
bool g_started = false;
bool g_active = false;
}  // namespace

void StartAccessibility() {
    if (g_started) {
        return;
    }
    g_started = true;
    if (!access::AccessibilityBusPresent()) {
        return;
    }
    access::InstallToolkitHooks();
    if (atk_bridge_adaptor_init(nullptr, nullptr) != 0) {
        ReportDiagnostic("the accessibility bus is there but does not answer; screen readers "
                         "will not see the windows");
        return;
    }
    access::StartTree();
    detail::EnableGLibDispatch();
    g_active = true;
}

bool IsAccessibilityActive() {
    return g_active;
}

}  // namespace DuiLib
