#pragma once

#include <functional>
#include <string>

#include "toolkit/UIlib.h"
#include "support/TestSupport.h"
#include "toolkit/system/TestInput.h"

// What the window tests share: headless windows over the skin the build copied beside the
// programs, a way to find a window (a modal dialog) by its title, and a driver whose timer
// keeps running under modal loops, so a test can act inside a dialog it cannot return from.
namespace ui_test {

// Offscreen video, the skin folder as resource path, the language list read, English.
void UseSkin();
using testing_support::CatalogFolder;

// Pumps the loop until the condition holds; false after five seconds.
bool PumpUntil(const std::function<bool()>& done);

// The toolkit window showing `title`, or null.
DuiLib::CWindowWnd* FindWindowTitled(const std::string& title);
// The paint manager of a window (null when it has none).
DuiLib::CPaintManagerUI* ManagerOf(DuiLib::CWindowWnd* window);

// Clicks the middle of a named control of a window and pumps the loop.
bool ClickControl(DuiLib::CWindowWnd* window, const wchar_t* name);

// A hidden window whose timer calls `step` with the tick count (1, 2, ...) every period.
class TimerDriver : public DuiLib::CWindowWnd {
public:
    explicit TimerDriver(std::function<void(int)> step, DuiLib::UINT periodMs = 30);
    ~TimerDriver() override;
    const wchar_t* GetWindowClassName() const override { return L"TimerDriver"; }
    DuiLib::LRESULT HandleMessage(DuiLib::UINT message, DuiLib::WPARAM wParam,
                                  DuiLib::LPARAM lParam) override;

private:
    std::function<void(int)> step_;
    int ticks_ = 0;
};

}  // namespace ui_test
