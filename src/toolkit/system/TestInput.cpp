/*
 * Turns test calls into SDL events pushed onto SDL's own queue, aimed at the window's SDL id, with
 * client points in layout units scaled to display pixels, so they take the same path as real input
 * once the loop is pumped. The public calls compose: Click is a move, a press and a release,
 * DoubleClick adds a second press counted as two, and Key is a down followed by an up.
 */
#include "toolkit/system/TestInput.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "toolkit/base/UiScale.h"
#include "toolkit/system/Keys.h"
#include "toolkit/system/WindowWnd.h"

namespace DuiLib::TestInput {

namespace {

// The SDL id of the handle's window, or 0 when the handle names no window or that window has no
// SDL window; the event then carries 0.
Uint32 WindowId(HWND hwnd) {
    CWindowWnd* window = FromHandle(hwnd);
    return window && window->GetSDLWindow() ? SDL_GetWindowID(window->GetSDLWindow()) : 0;
}

void Button(HWND hwnd, int x, int y, bool down, int clicks) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = WindowId(hwnd);
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = static_cast<Uint8>(clicks);
    event.button.x = ToDisplay(x);
    event.button.y = ToDisplay(y);
    SDL_PushEvent(&event);
}

// The event is zero-initialised, so the scancode stays 0; only the key code and the modifiers are
// filled, from the virtual key and the KF_* bits.
void KeyEvent(HWND hwnd, WPARAM vk, LPARAM keys, bool down) {
    SDL_Event event{};
    event.key.repeat = (keys & KF_REPEAT) != 0 ? 1 : 0;
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId(hwnd);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = detail::SdlKeyFromVirtualKey(vk);
    event.key.keysym.mod = detail::SdlModFromKeyState(keys);
    SDL_PushEvent(&event);
}

}  // namespace

void MouseMove(HWND hwnd, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = WindowId(hwnd);
    event.motion.x = ToDisplay(x);
    event.motion.y = ToDisplay(y);
    SDL_PushEvent(&event);
}

void MouseDown(HWND hwnd, int x, int y, int clicks) {
    Button(hwnd, x, y, true, clicks);
}

void MouseUp(HWND hwnd, int x, int y) {
    Button(hwnd, x, y, false, 1);
}

void Click(HWND hwnd, int x, int y) {
    MouseMove(hwnd, x, y);
    MouseDown(hwnd, x, y, 1);
    MouseUp(hwnd, x, y);
}

// The first press reports one click and the second reports two, which is how SDL counts the
// presses of a double click.
void DoubleClick(HWND hwnd, int x, int y) {
    Click(hwnd, x, y);
    MouseDown(hwnd, x, y, 2);
    MouseUp(hwnd, x, y);
}

void Wheel(HWND hwnd, int x, int y, int notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = WindowId(hwnd);
    event.wheel.y = notches;
    event.wheel.mouseX = ToDisplay(x);
    event.wheel.mouseY = ToDisplay(y);
    SDL_PushEvent(&event);
}

void Key(HWND hwnd, WPARAM vk, LPARAM keys) {
    KeyEvent(hwnd, vk, keys, true);
    KeyEvent(hwnd, vk, keys, false);
}

void KeyDown(HWND hwnd, WPARAM vk, LPARAM keys) {
    KeyEvent(hwnd, vk, keys, true);
}

void KeyUp(HWND hwnd, WPARAM vk, LPARAM keys) {
    // A release is never an auto-repeat, so KF_REPEAT is cleared before the event is built.
    KeyEvent(hwnd, vk, keys & ~KF_REPEAT, false);
}

void Text(HWND hwnd, std::string_view utf8) {
    // SDL's text event holds 31 bytes: send whole code points in pieces that fit.
    while (!utf8.empty()) {
        // Example: 40 bytes of two-byte characters. take starts at 31, byte 31 continues a
        // character, so take backs up to 30 and the first event carries 15 whole characters, the
        // next one the last 10 bytes. The zeroed event leaves a terminating 0 after the copy.
        std::size_t take = std::min<std::size_t>(utf8.size(), SDL_TEXTINPUTEVENT_TEXT_SIZE - 1);
        while (take < utf8.size() && (static_cast<unsigned char>(utf8[take]) & 0xC0) == 0x80) {
            --take;
        }
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = WindowId(hwnd);
        std::memcpy(event.text.text, utf8.data(), take);
        SDL_PushEvent(&event);
        utf8.remove_prefix(take);
    }
}

void CloseRequest(HWND hwnd) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = WindowId(hwnd);
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&event);
}

}  // namespace DuiLib::TestInput
