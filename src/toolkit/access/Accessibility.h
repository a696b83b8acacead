#pragma once

// Screen readers: once a window is built, the toolkit puts its windows and controls on the
// desktop's accessibility bus (AT-SPI) through ATK, when such a bus runs. Without one,
// nothing is loaded, asked or printed, and the message loop waits as it always did.
namespace DuiLib {

// Window thread; the first call decides for the whole process, later calls do nothing.
void StartAccessibility();
// Whether the bridge is up.
bool IsAccessibilityActive();

}  // namespace DuiLib
