/*
 * Helpers for window tests that drive the toolkit through SDL without a display. UseSkin must run
 * before any window exists: it picks the offscreen video driver and points resource and language
 * loading at the skin copied beside the binaries. Tests then find a modal dialog by title, take
 * its paint manager, click controls by name, and use PumpUntil to let the message loop catch up.
 * TimerDriver's timer keeps firing inside a modal loop the test cannot return from, so its step
 * callback can act on the dialog.
 */
#include "UiFixture.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/LanguageManager.h"
#include "app/TextConversion.h"
#include "support/TestSupport.h"

using namespace DuiLib;

namespace ui_test {

void UseSkin() {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    CPaintManagerUI::SetResourcePath(
        FromUtf8((testing_support::BinDir() / "skin_anima").string() + "/"));
    GetLanguageManager().LoadLanguageList(FromUtf8(testing_support::BinDir().string() + "/"));
    GetLanguageManager().SetLanguage("en", CatalogFolder());
}

bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        CPaintManagerUI::PumpMessages();
        // The deadline is checked only after a pump, so a slow condition always gets one more pump
        // before false is returned.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

CWindowWnd* FindWindowTitled(const std::string& title) {
    // Only ids 1 to 255 are probed, so a window with a higher id is never found.
    for (Uint32 id = 1; id < 256; ++id) {
        SDL_Window* sdl = SDL_GetWindowFromID(id);
        if (sdl && title == SDL_GetWindowTitle(sdl)) {
            return static_cast<CWindowWnd*>(SDL_GetWindowData(sdl, "dui"));
        }
    }
    return nullptr;
}

CPaintManagerUI* ManagerOf(CWindowWnd* window) {
    return window ? dynamic_cast<CPaintManagerUI*>(window->GetPainter()) : nullptr;
}

bool ClickControl(CWindowWnd* window, const wchar_t* name) {
    CPaintManagerUI* manager = ManagerOf(window);
    CControlUI* control = manager ? manager->FindControl(name) : nullptr;
    if (!control) {
        return false;
    }
    manager->LayoutIfNeeded();
    const RECT rc = control->GetPos();
    // Clicks the centre of the laid-out rectangle: for left 10 and right 50 the x is 30, and y is
    // worked out the same way.
    TestInput::Click(window->GetHWND(), (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    CPaintManagerUI::PumpMessages();
    return true;
}

TimerDriver::TimerDriver(std::function<void(int)> step, UINT periodMs) : step_(std::move(step)) {
    Create(nullptr, L"driver", UI_WNDSTYLE_DIALOG & ~WS_VISIBLE, 0, 0, 0, 10, 10);
    SetTimer(1, periodMs);
}

TimerDriver::~TimerDriver() {
    DestroyWindow();
}

LRESULT TimerDriver::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Only timer 1, the one the constructor set, reaches step. ticks_ is raised before the call,
    // so the first call gets 1.
    if (message == WM_TIMER && wParam == 1) {
        step_(++ticks_);
        return 0;
    }
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

}  // namespace ui_test
