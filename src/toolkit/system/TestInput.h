#pragma once

#include <string_view>

#include "toolkit/base/UIDefs.h"

// Input for tests, as if the user made it: each call queues the same SDL events a display
// would give (so the whole path from event to notification runs), then the caller pumps the
// loop (CPaintManagerUI::PumpMessages). Works with the offscreen driver. Points are client
// points in layout units (the display's pixels are that times UiScale()).
namespace DuiLib::TestInput {

void MouseMove(HWND hwnd, int x, int y);
void MouseDown(HWND hwnd, int x, int y, int clicks = 1);
void MouseUp(HWND hwnd, int x, int y);
// Move, press and release at a client point.
void Click(HWND hwnd, int x, int y);
void DoubleClick(HWND hwnd, int x, int y);
// Wheel notches at a client point: positive turns away from the user (scrolls up).
void Wheel(HWND hwnd, int x, int y, int notches);
// A key press and release; `keys` holds KF_* modifier bits. vk is a VK_* or an ASCII letter.
void Key(HWND hwnd, WPARAM vk, LPARAM keys = 0);
// One half of a key stroke; KF_REPEAT in `keys` makes an auto-repeated key-down.
void KeyDown(HWND hwnd, WPARAM vk, LPARAM keys = 0);
void KeyUp(HWND hwnd, WPARAM vk, LPARAM keys = 0);
// Text input (UTF-8), any script.
void Text(HWND hwnd, std::string_view utf8);
// The window manager's close button.
void CloseRequest(HWND hwnd);

}  // namespace DuiLib::TestInput
