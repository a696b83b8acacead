#include "toolkit/controls/OptionUI.h"

#include <iostream>

#include "toolkit/core/ContainerUI.h"
#include "toolkit/core/Utf.h"

namespace DuiLib {

std::wstring COptionUI::GetClass() const {
    return L"OptionUI";
}

CControlUI* COptionUI::GetInterface(std::wstring_view name) {
    return name == L"Option" ? this : CButtonUI::GetInterface(name);
}

void COptionUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"selected") {
        if (auto flag = ParseBool(value)) {
            SetStateBit(UISTATE_SELECTED, *flag);
        } else {
            std::cerr << "toolkit: bad value '" << Narrow(value) << "' for 'selected'" << std::endl;
        }
    } else if (name == L"group") {
        group_ = value;
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

void COptionUI::Selected(bool selected, bool notify) {
    if (IsSelected() == selected) {
        return;
    }
    SetStateBit(UISTATE_SELECTED, selected);
    if (selected && !group_.empty()) {
        if (auto* parent = dynamic_cast<CContainerUI*>(GetParent())) {
            for (int i = 0; i < parent->GetCount(); ++i) {
                auto* other = dynamic_cast<COptionUI*>(parent->GetItemAt(i));
                if (other && other != this && other->group_ == group_) {
                    other->Selected(false, notify);
                }
            }
        }
    }
    if (notify) {
        Notify(L"selectchanged");
    }
}

// "click" first, then the change: the receiver of "click" still reads the old state.
void COptionUI::OnClick() {
    Notify(L"click");
    Selected(group_.empty() ? !IsSelected() : true);
}

std::wstring CCheckBoxUI::GetClass() const {
    return L"CheckBoxUI";
}

CControlUI* CCheckBoxUI::GetInterface(std::wstring_view name) {
    return name == L"CheckBox" ? this : COptionUI::GetInterface(name);
}

}  // namespace DuiLib
