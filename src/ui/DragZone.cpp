#include "ui/DragZone.h"

#include <array>
#include <string_view>

namespace {

bool ActsOnClick(const std::wstring& className, bool clickableTextDrags) {
    static constexpr std::array<std::wstring_view, 5> kActive = {
        L"ButtonUI", L"OptionUI", L"CheckBoxUI", L"ComboUI", L"EditUI"};
    if (className == L"TextUI") {
        return !clickableTextDrags;
    }
    for (std::wstring_view active : kActive) {
        if (className == active) {
            return true;
        }
    }
    return false;
}

}  // namespace

DuiLib::LRESULT DragZoneHitTest(const DuiLib::CWindowWnd& window,
                                const DuiLib::CPaintManagerUI& manager, DuiLib::LPARAM lParam,
                                bool clickableTextDrags) {
    // An open drop-down is painted over the tree and takes the mouse first; the controls
    // under it must not turn its clicks into a drag.
    if (manager.GetPopup()) {
        return DuiLib::HTCLIENT;
    }
    const DuiLib::POINT pt =
        window.ScreenToClient({DuiLib::GET_X_LPARAM(lParam), DuiLib::GET_Y_LPARAM(lParam)});
    const DuiLib::RECT client = window.GetClientRect();
    const DuiLib::RECT caption = manager.GetCaptionRect();
    const bool inZone = pt.x > caption.left + client.left && pt.x < client.right - caption.right &&
                        pt.y > caption.top && pt.y < client.bottom;
    if (inZone) {
        const DuiLib::CControlUI* control = manager.FindControl(pt);
        if (control && !ActsOnClick(control->GetClass(), clickableTextDrags)) {
            return DuiLib::HTCAPTION;
        }
    }
    return DuiLib::HTCLIENT;
}
