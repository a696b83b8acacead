#include "toolkit/window/LayoutWindow.h"

#include <array>

#include "platform/StepTimes.h"
#include "toolkit/access/Accessibility.h"
#include "toolkit/base/Diagnostics.h"
#include "toolkit/base/Utf.h"

namespace DuiLib {

namespace {

// Controls that act on a click, so the caption zone is not draggable over them.
bool IsActiveControl(const CControlUI* control) {
    static constexpr std::array<std::wstring_view, 6> kActive = {
        L"ButtonUI", L"OptionUI", L"TextUI", L"CheckBoxUI", L"ComboUI", L"EditUI"};
    const std::wstring cls = control->GetClass();
    for (std::wstring_view active : kActive) {
        if (cls == active) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool AttachLayout(CWindowWnd& window, CPaintManagerUI& manager, std::wstring_view skinFile,
                  IDialogBuilderCallback* classes, INotifyUI* notifier) {
    {
        platform::step_times::Scope step("accessibility");
        StartAccessibility();
    }
    manager.Init(window.GetHWND());
    CDialogBuilder builder;
    platform::step_times::Scope layoutStep("XML layouts");
    auto root = builder.Create(skinFile, classes, &manager);
    if (!root) {
        ReportDiagnostic("window '" + Narrow(window.GetWindowClassName()) +
                         "' has no layout; not created");
        return false;
    }
    manager.AttachDialog(std::move(root));
    if (notifier) {
        manager.AddNotifier(notifier);
    }
    return true;
}

LRESULT CaptionHitTest(const CWindowWnd& window, const CPaintManagerUI& manager, LPARAM lParam) {
    const POINT pt = window.ScreenToClient({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    const RECT client = window.GetClientRect();
    const RECT caption = manager.GetCaptionRect();
    if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right &&
        pt.y >= caption.top && pt.y < caption.bottom) {
        const CControlUI* control = manager.FindControl(pt);
        if (control && !IsActiveControl(control)) {
            return HTCAPTION;
        }
    }
    return HTCLIENT;
}

void ApplyRoundCorners(CWindowWnd& window, const CPaintManagerUI& manager) {
    const SIZE corner = manager.GetRoundCorner();
    if (!window.IsIconic() && corner.cx != 0 && corner.cy != 0) {
        const RECT rc = window.GetWindowRect();
        window.SetWindowRoundRgn(rc.Width() + 1, rc.Height() + 1, corner.cx, corner.cy);
    }
}

LRESULT LayoutThenDefault(CWindowWnd& window, CPaintManagerUI& manager, UINT message, WPARAM wParam,
                          LPARAM lParam) {
    LRESULT result = 0;
    if (manager.MessageHandler(message, wParam, lParam, result)) {
        return result;
    }
    return window.CWindowWnd::HandleMessage(message, wParam, lParam);
}

}  // namespace DuiLib
