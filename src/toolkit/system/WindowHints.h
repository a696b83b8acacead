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
// Gives an owned window the dialog type (_NET_WM_WINDOW_TYPE_DIALOG) before it is first
// mapped, so the window manager keeps it above its owner and decorates it as a dialog. Only
// on X11.
void MarkDialog(SDL_Window* window);
// Whether the primary pointer button is down now, as the display tells (true where it cannot
// tell). A press whose release came with it must not start a window-manager drag: the window
// manager would wait for a release that already went and move the window with the pointer.
bool IsPrimaryButtonDown(SDL_Window* window);
// Moves a window that is not on the screen, without waiting to see where it went. SDL's move
// waits for the window manager to confirm, in naps of 10 ms, which a window not yet mapped
// often costs one of on the way to its first frame; where it lands is taken again when it is
// shown. False where the display is not X11: move it through SDL then.
bool MoveUnmappedWindow(SDL_Window* window, int x, int y);

}  // namespace DuiLib::detail
