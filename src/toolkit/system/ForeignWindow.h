#pragma once

#include <cstdint>

struct SDL_Window;

// Windows by their number on the display, for a copy of the program that has no window of its
// own: the first copy leaves its window's number where the second can read it, and the second
// asks the window manager to bring that window forward. Only on X11.
namespace DuiLib::detail {

// The display's number for a window (0 when it has none, as on the headless drivers).
std::uint64_t NativeWindowId(SDL_Window* window);
// Asks the window manager of the display in DISPLAY to raise and activate the window, as a
// user's request; false when there is no display or no such window.
bool BringNativeWindowForward(std::uint64_t id);

}  // namespace DuiLib::detail
