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

void CTextUI::OnClick() {
    Notify(L"click");
}

}  // namespace DuiLib
