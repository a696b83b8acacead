#include "toolkit/controls/OptionUI.h"

#include <algorithm>
#include <vector>

#include "toolkit/core/AttributeValue.h"
#include "toolkit/core/ContainerUI.h"

namespace DuiLib {

std::wstring COptionUI::GetClass() const {
    return L"OptionUI";
}

CControlUI* COptionUI::GetInterface(std::wstring_view name) {
    return name == L"Option" ? this : CButtonUI::GetInterface(name);
}

void COptionUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"selected") {
        AttributeValue(*this, name, value).Bool([&](bool on) {
            SetStateBit(UISTATE_SELECTED, on);
        });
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

void COptionUI::DoEvent(TEventUI& event) {
    bool arrow = event.wParam == VK_LEFT || event.wParam == VK_RIGHT || event.wParam == VK_UP ||
                 event.wParam == VK_DOWN;
    if (event.Type != UIEVENT_KEYDOWN || !arrow || group_.empty() || !IsEnabled() ||
        (event.wKeyState & (KF_ALTDOWN | KF_CTRLDOWN)) != 0) {
        CButtonUI::DoEvent(event);
        return;
    }
    std::vector<COptionUI*> members = GroupMembers();
    auto at = std::find(members.begin(), members.end(), this);
    if (at == members.end()) {
        return;
    }
    bool forward = event.wParam == VK_RIGHT || event.wParam == VK_DOWN;
    auto index = static_cast<std::size_t>(at - members.begin());
    std::size_t count = members.size();
    COptionUI* next = members[forward ? (index + 1) % count : (index + count - 1) % count];
    if (next != this) {
        next->SetFocus();
        next->OnClick();
    }
}

std::vector<COptionUI*> COptionUI::GroupMembers() const {
    std::vector<COptionUI*> members;
    auto* parent = dynamic_cast<CContainerUI*>(GetParent());
    for (int i = 0; parent && i < parent->GetCount(); ++i) {
        auto* other = dynamic_cast<COptionUI*>(parent->GetItemAt(i));
        if (other && other->group_ == group_ && other->IsVisible() && other->IsEnabled()) {
            members.push_back(other);
        }
    }
    return members;
}

bool COptionUI::IsTabStop() const {
    if (!CButtonUI::IsTabStop() || group_.empty() || IsSelected()) {
        return CButtonUI::IsTabStop();
    }
    // Unselected: a stop only when no option of the group is selected.
    for (COptionUI* member : GroupMembers()) {
        if (member->IsSelected()) {
            return false;
        }
    }
    return true;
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
