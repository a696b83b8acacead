#pragma once

#include <atk/atk.h>

namespace DuiLib::access {

// The application object the bridge registers: named after the program, its children the
// windows. Made on first use; lives as long as the process.
AtkObject* AccessRoot();
// Points ATK's toolkit hooks (root, toolkit name, event listeners) at this toolkit.
void InstallToolkitHooks();

}  // namespace DuiLib::access
