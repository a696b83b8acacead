#pragma once

#include <atk/atk.h>

#include <vector>

namespace DuiLib {
class CControlUI;
class CPaintManagerUI;
}  // namespace DuiLib

// The registry of accessible objects: one for the application, one for each window with a
// control tree, one for each control a screen reader has reached (made on demand, dropped
// when the control goes). It hears the toolkit's hints and turns them into ATK signals.
// Window thread only.
namespace DuiLib::access {

// Starts listening to the toolkit; before, nothing is made or announced.
void StartTree();

AtkObject* Root();
// The windows in the order they were created; borrowed references.
const std::vector<AtkObject*>& Windows();
// Finds or makes; null when the control is in no window the registry knows. Borrowed.
AtkObject* AccessibleOf(CControlUI* control);
AtkObject* AccessibleOfWindow(CPaintManagerUI* manager);
AtkObject* ComboListOf(CControlUI* combo);

}  // namespace DuiLib::access
