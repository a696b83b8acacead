#include "toolkit/core/FocusOrder.h"

#include <algorithm>

#include "toolkit/core/ContainerUI.h"

namespace DuiLib {

namespace {

void Collect(CControlUI* control, std::vector<CControlUI*>& stops,
             std::vector<CControlUI*>& defaults) {
    if (!control || !control->IsVisible() || !control->IsEnabled()) {
        return;
    }
    if (control->IsDefault()) {
        defaults.push_back(control);
    }
    if (control->IsTabStop()) {
        stops.push_back(control);
        return;
    }
    if (auto* container = dynamic_cast<CContainerUI*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            Collect(container->GetItemAt(i), stops, defaults);
        }
    }
}

// The first control, depth first, among those shown and enabled, that `wanted` accepts.
template <typename Wanted>
CControlUI* FindReachable(CControlUI* control, const Wanted& wanted) {
    if (!control || !control->IsVisible() || !control->IsEnabled()) {
        return nullptr;
    }
    if (wanted(control)) {
        return control;
    }
    if (auto* container = dynamic_cast<CContainerUI*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            if (CControlUI* found = FindReachable(container->GetItemAt(i), wanted)) {
                return found;
            }
        }
    }
    return nullptr;
}

}  // namespace

bool IsEnabledInTree(const CControlUI* control) {
    for (; control; control = control->GetParent()) {
        if (!control->IsEnabled()) {
            return false;
        }
    }
    return true;
}

bool CanTakeTabStop(const CControlUI* control) {
    return control && control->IsTabStop() && control->IsVisible() && IsEnabledInTree(control);
}

std::vector<CControlUI*> TabStops(CControlUI* root) {
    std::vector<CControlUI*> stops;
    std::vector<CControlUI*> defaults;
    Collect(root, stops, defaults);
    std::stable_sort(stops.begin(), stops.end(), [](CControlUI* a, CControlUI* b) {
        int ka = a->GetTabOrder() > 0 ? a->GetTabOrder() : 1 << 30;
        int kb = b->GetTabOrder() > 0 ? b->GetTabOrder() : 1 << 30;
        return ka < kb;
    });
    return stops;
}

CControlUI* NextTabStop(CControlUI* root, CControlUI* from, bool backwards) {
    std::vector<CControlUI*> stops = TabStops(root);
    if (stops.empty()) {
        return nullptr;
    }
    auto at = std::find(stops.begin(), stops.end(), from);
    if (at == stops.end()) {
        return backwards ? stops.back() : stops.front();
    }
    auto index = static_cast<std::size_t>(at - stops.begin());
    std::size_t count = stops.size();
    return stops[backwards ? (index + count - 1) % count : (index + 1) % count];
}

CControlUI* DefaultButton(CControlUI* root) {
    std::vector<CControlUI*> stops;
    std::vector<CControlUI*> defaults;
    Collect(root, stops, defaults);
    return defaults.empty() ? nullptr : defaults.front();
}

CControlUI* CancelButton(CControlUI* root) {
    return FindReachable(root, [](const CControlUI* control) { return control->IsCancel(); });
}

CControlUI* AccessKeyTarget(CControlUI* root, wchar_t key) {
    CControlUI* owner = FindReachable(
        root, [key](const CControlUI* control) { return control->GetAccessKey() == key; });
    if (!owner || owner->GetAccessFor().empty()) {
        return owner;
    }
    CControlUI* target = root->FindControlByName(owner->GetAccessFor());
    return target && target->IsVisible() && IsEnabledInTree(target) ? target : nullptr;
}

CControlUI* InitialFocus(CControlUI* root) {
    if (CControlUI* button = DefaultButton(root)) {
        return button;
    }
    std::vector<CControlUI*> stops = TabStops(root);
    return stops.empty() ? nullptr : stops.front();
}

}  // namespace DuiLib
