#include "toolkit/access/AccessDescription.h"

#include <algorithm>
#include <climits>
#include <map>

#include "toolkit/controls/ComboUI.h"
#include "toolkit/controls/EditUI.h"
#include "toolkit/controls/LabelUI.h"
#include "toolkit/controls/ListUI.h"
#include "toolkit/controls/OptionUI.h"
#include "toolkit/controls/ProgressUI.h"
#include "toolkit/core/ContainerUI.h"
#include "toolkit/core/FocusOrder.h"
#include "toolkit/core/PaintManagerUI.h"

namespace DuiLib {

namespace {

// How far apart two words of one sentence (or a field and its label) may be on a row.
constexpr int kRowGap = 48;

bool IsText(const CControlUI& control) {
    AccessRole role = RoleOf(control);
    return (role == AccessRole::Label || role == AccessRole::Link) && !control.GetText().empty();
}

bool SameRow(const RECT& a, const RECT& b) {
    int aMiddle = (a.top + a.bottom) / 2;
    int bMiddle = (b.top + b.bottom) / 2;
    return (aMiddle >= b.top && aMiddle < b.bottom) || (bMiddle >= a.top && bMiddle < a.bottom);
}

// The texts on a row; hidden ones only when `hidden` (a control on a hidden panel is named by
// the words hidden with it).
void CollectTexts(CControlUI* control, const RECT& row, bool hidden, std::vector<CControlUI*>& out) {
    if (!control || (!hidden && !control->IsVisible())) {
        return;
    }
    if (IsText(*control) && SameRow(control->GetPos(), row)) {
        out.push_back(control);
    }
    if (auto* container = dynamic_cast<CContainerUI*>(control);
        container && !dynamic_cast<CComboUI*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            CollectTexts(container->GetItemAt(i), row, hidden, out);
        }
    }
}

std::vector<CControlUI*> TextsOnRow(const CControlUI& control) {
    std::vector<CControlUI*> texts;
    if (CPaintManagerUI* manager = control.GetManager()) {
        CollectTexts(manager->GetRoot(), control.GetPos(), !IsShownInTree(control), texts);
    }
    std::erase(texts, &control);
    return texts;
}

// The words to the right of a check box: the run of texts that starts next to it.
std::wstring TextToTheRight(const CControlUI& control) {
    std::vector<CControlUI*> texts = TextsOnRow(control);
    std::erase_if(texts, [&](CControlUI* t) { return t->GetPos().left < control.GetPos().right; });
    std::sort(texts.begin(), texts.end(),
              [](CControlUI* a, CControlUI* b) { return a->GetPos().left < b->GetPos().left; });
    std::wstring sentence;
    int edge = control.GetPos().right;
    for (CControlUI* text : texts) {
        if (text->GetPos().left - edge > kRowGap) {
            break;
        }
        sentence += (sentence.empty() ? L"" : L" ") + text->GetText();
        edge = text->GetPos().right;
    }
    return sentence;
}

// The label just left of a field.
std::wstring TextToTheLeft(const CControlUI& control) {
    const CControlUI* best = nullptr;
    for (CControlUI* text : TextsOnRow(control)) {
        const RECT& at = text->GetPos();
        if (at.right <= control.GetPos().left + 1 && control.GetPos().left - at.right <= kRowGap &&
            (!best || at.right > best->GetPos().right)) {
            best = text;
        }
    }
    return best ? best->GetText() : std::wstring();
}

// A control a layout never placed (its panel is hidden) has no row to look along: its
// neighbours in the layout stand in, the texts after it for a check box, the one before it
// for a field.
std::wstring NeighbourText(const CControlUI& control, bool after) {
    auto* parent = dynamic_cast<const CContainerUI*>(control.GetParent());
    if (!parent) {
        return {};
    }
    int at = parent->GetItemIndex(const_cast<CControlUI*>(&control));
    if (!after) {
        CControlUI* before = parent->GetItemAt(at - 1);
        return before && IsText(*before) ? before->GetText() : std::wstring();
    }
    std::wstring sentence;
    for (int i = at + 1; i < parent->GetCount() && IsText(*parent->GetItemAt(i)); ++i) {
        sentence += (sentence.empty() ? L"" : L" ") + parent->GetItemAt(i)->GetText();
    }
    return sentence;
}

bool IsPlaced(const CControlUI& control) {
    return control.GetPos().Width() > 0 && control.GetPos().Height() > 0;
}

std::wstring TranslatedToolTip(const CControlUI& control) {
    if (control.GetToolTip().empty()) {
        return {};
    }
    CPaintManagerUI* manager = control.GetManager();
    return manager ? manager->TranslateToolTip(control.GetToolTip()) : control.GetToolTip();
}

// The lowest place in the Tab order of the control or anything inside it; INT_MAX for none.
int FirstStop(const CControlUI* control, const std::map<const CControlUI*, int>& order) {
    if (auto found = order.find(control); found != order.end()) {
        return found->second;
    }
    int first = INT_MAX;
    if (auto* container = dynamic_cast<const CContainerUI*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            first = std::min(first, FirstStop(container->GetItemAt(i), order));
        }
    }
    return first;
}

}  // namespace

AccessRole RoleOf(const CControlUI& control) {
    const CControlUI* c = &control;
    if (dynamic_cast<const CCheckBoxUI*>(c)) {
        return AccessRole::CheckBox;
    }
    if (dynamic_cast<const COptionUI*>(c)) {
        return AccessRole::RadioButton;
    }
    if (dynamic_cast<const CButtonUI*>(c)) {
        return AccessRole::PushButton;
    }
    if (dynamic_cast<const CEditUI*>(c)) {
        return AccessRole::Entry;
    }
    if (dynamic_cast<const CProgressUI*>(c)) {
        return AccessRole::ProgressBar;
    }
    if (dynamic_cast<const CTextUI*>(c)) {
        return AccessRole::Link;
    }
    if (dynamic_cast<const CLabelUI*>(c)) {
        return AccessRole::Label;
    }
    if (dynamic_cast<const CComboUI*>(c)) {
        return AccessRole::ComboBox;
    }
    if (dynamic_cast<const CListUI*>(c)) {
        return AccessRole::List;
    }
    if (dynamic_cast<const CListLabelElementUI*>(c)) {
        return AccessRole::ListItem;
    }
    if (dynamic_cast<const CContainerUI*>(c)) {
        return AccessRole::Panel;
    }
    return control.GetBkImage().empty() ? AccessRole::Panel : AccessRole::Image;
}

std::wstring AccessName(const CControlUI& control) {
    AccessRole role = RoleOf(control);
    // A field's text is its value, and a combo's the item chosen: the label says what they are.
    if (role == AccessRole::Entry || role == AccessRole::ComboBox) {
        std::wstring label =
            IsPlaced(control) ? TextToTheLeft(control) : NeighbourText(control, false);
        return !label.empty() ? label : TranslatedToolTip(control);
    }
    if (!control.GetText().empty()) {
        return control.GetText();
    }
    if (std::wstring tip = TranslatedToolTip(control); !tip.empty()) {
        return tip;
    }
    if (role == AccessRole::CheckBox || role == AccessRole::RadioButton) {
        return IsPlaced(control) ? TextToTheRight(control) : NeighbourText(control, true);
    }
    return {};
}

std::wstring AccessDescription(const CControlUI& control) {
    std::wstring tip = TranslatedToolTip(control);
    return tip == AccessName(control) ? std::wstring() : tip;
}

std::wstring WindowAccessName(const CPaintManagerUI& manager, const std::wstring& title) {
    RECT caption = manager.GetCaptionRect();
    if (caption.bottom > 0 && manager.GetRoot()) {
        RECT bar{0, caption.top, manager.GetClientSize().cx, caption.bottom};
        std::vector<CControlUI*> texts;
        CollectTexts(manager.GetRoot(), bar, false, texts);
        for (CControlUI* text : texts) {
            if (RoleOf(*text) == AccessRole::Label && text->GetPos().bottom <= caption.bottom) {
                return text->GetText();
            }
        }
    }
    return title;
}

bool IsShownInTree(const CControlUI& control) {
    for (const CControlUI* at = &control; at; at = at->GetParent()) {
        if (!at->IsVisible()) {
            return false;
        }
    }
    return true;
}

bool IsFocusable(const CControlUI& control) {
    return control.WantsFocus() || control.IsTabStop();
}

std::vector<CControlUI*> AccessChildren(const CControlUI& control) {
    auto* container = dynamic_cast<const CContainerUI*>(&control);
    if (!container || dynamic_cast<const CComboUI*>(&control)) {
        return {};
    }
    std::map<const CControlUI*, int> order;
    if (CPaintManagerUI* manager = control.GetManager(); manager && manager->GetRoot()) {
        std::vector<CControlUI*> stops = TabStops(manager->GetRoot());
        for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
            order.emplace(stops[static_cast<size_t>(i)], i);
        }
    }
    // Walked from the end, so each child without a stop takes the key of the next one with.
    std::vector<std::pair<int, CControlUI*>> keyed;
    int next = INT_MAX;
    for (int i = container->GetCount() - 1; i >= 0; --i) {
        CControlUI* child = container->GetItemAt(i);
        if (int first = FirstStop(child, order); first != INT_MAX) {
            next = first;
        }
        keyed.emplace(keyed.begin(), next, child);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CControlUI*> children;
    for (auto& [key, child] : keyed) {
        children.push_back(child);
    }
    return children;
}

}  // namespace DuiLib
