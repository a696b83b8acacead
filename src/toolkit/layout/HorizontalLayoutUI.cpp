#include "toolkit/layout/HorizontalLayoutUI.h"

namespace DuiLib {

std::wstring CHorizontalLayoutUI::GetClass() const {
    return L"HorizontalLayoutUI";
}

CControlUI* CHorizontalLayoutUI::GetInterface(std::wstring_view name) {
    return name == L"HorizontalLayout" ? this : CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::LayoutChildren(const RECT& inner) {
    LayoutLine(inner, false);
}

}  // namespace DuiLib
