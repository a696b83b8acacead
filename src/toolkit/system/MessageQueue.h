#pragma once

#include <cstdint>
#include <functional>

#include "toolkit/base/UIDefs.h"

union SDL_Event;

// The process's one message queue behind every window: the handle registry, posted
// messages (any thread), SDL events turned into window messages, paint requests and timers.
// Everything but Post and PostQuit runs on the window thread.
namespace DuiLib {
class CWindowWnd;
}

namespace DuiLib::detail {

struct Message {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Starts SDL's video part once; false (with the reason on standard error) when it cannot.
bool EnsureVideo();

HWND RegisterWindow(CWindowWnd* window);
// Forgets the window: its queued messages and timers go with it.
void UnregisterWindow(HWND hwnd);
CWindowWnd* Lookup(HWND hwnd);

bool Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuit(int code);

// `owner` 0 is the window's own timer (WM_TIMER); any other owner gets its callback.
void SetTimer(HWND hwnd, std::uintptr_t owner, UINT id, UINT elapseMs,
              std::function<void()> callback);
bool KillTimer(HWND hwnd, std::uintptr_t owner, UINT id);
void KillOwnerTimers(HWND hwnd, std::uintptr_t owner);

enum class Fetch { Message, Quit, Empty };
// The next message: posted and input messages in order, then a paint, then a due timer.
// With `wait` it sleeps until there is one; without, Empty when nothing is waiting.
Fetch Next(Message& out, bool wait);
void DispatchMessage(const Message& message);

// The close code a window was closed with (kept until read).
void SetCloseCode(HWND hwnd, UINT code);
UINT TakeCloseCode(HWND hwnd);

}  // namespace DuiLib::detail
