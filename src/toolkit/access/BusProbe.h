#pragma once

namespace DuiLib::access {

// Whether a screen reader could be listening: an accessibility bus is running for this
// session. Asks nothing and waits for nothing when there is no session bus (or NO_AT_BRIDGE=1
// says to stay off); otherwise one question to the session bus, which never starts anything.
bool AccessibilityBusPresent();

}  // namespace DuiLib::access
