#include "toolkit/layout/VerticalLayoutUI.h"

namespace DuiLib {

std::wstring CVerticalLayoutUI::GetClass() const {
    return L"VerticalLayoutUI";
}

CControlUI* CVerticalLayoutUI::GetInterface(std::wstring_view name) {
    return name == L"VerticalLayout" ? this : CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::LayoutChildren(const RECT& inner) {
    LayoutLine(inner, true);
}

}  // namespace DuiLib
