#include "toolkit/controls/ButtonUI.h"

namespace DuiLib {

CButtonUI::CButtonUI() {
    textStyle_.format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
}

std::wstring CButtonUI::GetClass() const {
    return L"ButtonUI";
}

CControlUI* CButtonUI::GetInterface(std::wstring_view name) {
    return name == L"Button" ? this : CLabelUI::GetInterface(name);
}

void CButtonUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
    CLabelUI::SetAttribute(name, value);
}

void CButtonUI::DoEvent(TEventUI& event) {
    if (event.Type == UIEVENT_KEYDOWN && event.wParam == VK_SPACE && IsEnabled()) {
        OnClick();
        return;
    }
    CLabelUI::DoEvent(event);
}

void CButtonUI::OnClick() {
    Notify(L"click");
}

}  // namespace DuiLib
