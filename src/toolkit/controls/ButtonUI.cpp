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

bool CButtonUI::Activate() {
    if (!IsEnabled()) {
        return false;
    }
    OnClick();
    return true;
}

void CButtonUI::DoEvent(TEventUI& event) {
    if (!IsEnabled()) {
        CLabelUI::DoEvent(event);
        return;
    }
    switch (keys_.Handle(event, EnterClicks())) {
        case KeyPress::Outcome::Taken:
            SetStateBit(UISTATE_PUSHED, keys_.IsSpaceDown());
            return;
        case KeyPress::Outcome::Click:
            SetStateBit(UISTATE_PUSHED, false);
            OnClick();
            return;
        case KeyPress::Outcome::NotMine:
            break;
    }
    if (event.Type == UIEVENT_KILLFOCUS && !(GetState() & UISTATE_CAPTURED)) {
        SetStateBit(UISTATE_PUSHED, false);
    }
    CLabelUI::DoEvent(event);
}

void CButtonUI::OnClick() {
    Notify(L"click");
}

}  // namespace DuiLib
