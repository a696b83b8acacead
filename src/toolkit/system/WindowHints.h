#pragma once

#include "toolkit/base/UIDefs.h"

struct SDL_Window;

namespace DuiLib::detail {

// Shows the pointer shape (while the pointer is over any of the toolkit's windows).
void ShowPointer(UIPointer shape);
// Marks a window as a modal dialog for the window manager (_NET_WM_STATE_MODAL), beside the
// owner link SDL sets: before the window is mapped, and again once it is (a window manager
// reads the state at mapping and takes changes as client messages after). Only on X11.
void MarkModal(SDL_Window* window, bool mapped);

}  // namespace DuiLib::detail
