#include "toolkit/controls/LabelUI.h"

namespace DuiLib {

std::wstring CLabelUI::GetClass() const {
    return L"LabelUI";
}

CControlUI* CLabelUI::GetInterface(std::wstring_view name) {
    return name == L"Label" ? this : CControlUI::GetInterface(name);
}

void CLabelUI::PaintContent(cairo_t* dc) {
    PaintText(dc, GetText());
}

std::wstring CTextUI::GetClass() const {
    return L"TextUI";
}

CControlUI* CTextUI::GetInterface(std::wstring_view name) {
    return name == L"Text" ? this : CLabelUI::GetInterface(name);
}

bool CTextUI::Activate() {
    if (!IsEnabled()) {
        return false;
    }
    OnClick();
    return true;
}

void CTextUI::DoEvent(TEventUI& event) {
    switch (IsEnabled() ? keys_.Handle(event) : KeyPress::Outcome::NotMine) {
        case KeyPress::Outcome::Taken:
            return;
        case KeyPress::Outcome::Click:
            OnClick();
            return;
        case KeyPress::Outcome::NotMine:
            break;
    }
    CLabelUI::DoEvent(event);
}

void CTextUI::OnClick() {
    Notify(L"click");
}

}  // namespace DuiLib
