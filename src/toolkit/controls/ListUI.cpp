#include "toolkit/controls/ListUI.h"

#include <cairo.h>

#include <algorithm>

#include "toolkit/core/AccessHooks.h"
#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/core/ScrollBar.h"
#include "toolkit/render/RenderEngine.h"

namespace DuiLib {

std::wstring CListLabelElementUI::GetClass() const {
    return L"ListLabelElementUI";
}

CControlUI* CListLabelElementUI::GetInterface(std::wstring_view name) {
    if (name == L"ListLabelElement" || name == L"ListItem") {
        return this;
    }
    return CControlUI::GetInterface(name);
}

void CListLabelElementUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"selected") {
        AttributeValue(*this, name, value).Bool(initiallySelected_);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CListLabelElementUI::DoEvent(TEventUI& event) {
    auto* owner = dynamic_cast<IListOwnerUI*>(GetParent());
    if (owner && IsEnabled() &&
        (event.Type == UIEVENT_BUTTONDOWN || event.Type == UIEVENT_DBLCLICK)) {
        CControlUI::DoEvent(event);
        owner->ItemClicked(this, event.Type == UIEVENT_DBLCLICK);
        return;
    }
    CControlUI::DoEvent(event);
}

void CListLabelElementUI::PaintContent(cairo_t* dc) {
    ListItemLook fallback;
    auto* owner = dynamic_cast<IListOwnerUI*>(GetParent());
    const ListItemLook& look = owner ? owner->GetItemLook() : fallback;
    DWORDCOLOR text = look.textColor;
    if (IsSelected()) {
        CRenderEngine::DrawColor(dc, GetPos(), look.selectedBkColor);
        text = look.selectedTextColor;
    } else if (GetState() & UISTATE_HOT) {
        CRenderEngine::DrawColor(dc, GetPos(), look.hotBkColor);
    }
    if (!IsEnabled()) {
        text = textStyle_.disabledColor;
    }
    const RECT& pos = GetPos();
    const RECT& pad = look.textPadding;
    RECT rc{pos.left + pad.left, pos.top + pad.top, pos.right - pad.right, pos.bottom - pad.bottom};
    CRenderEngine::DrawText(dc, GetManager(), rc, GetText(), text,
                            textStyle_.font >= 0 ? textStyle_.font : look.font,
                            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}

bool ItemSelection::Select(CContainerUI& items, int index) {
    if (index < -1 || index >= items.GetCount()) {
        return false;
    }
    if (auto* old = dynamic_cast<CListLabelElementUI*>(items.GetItemAt(current_))) {
        old->SetSelectedState(false);
    }
    current_ = index;
    if (auto* item = dynamic_cast<CListLabelElementUI*>(items.GetItemAt(current_))) {
        item->SetSelectedState(true);
    }
    return true;
}

bool ItemSelection::SelectAndNotify(CContainerUI& owner, int index, bool takeFocus,
                                    const std::function<void(int)>& reveal) {
    int old = current_;
    if (index == old) {
        return index >= -1 && index < owner.GetCount();
    }
    if (!Select(owner, index)) {
        return false;
    }
    if (takeFocus) {
        owner.SetFocus();
    }
    reveal(index);
    owner.Invalidate();
    TellAccess(owner, AccessHint::Text);
    if (CPaintManagerUI* manager = owner.GetManager()) {
        manager->SendNotify(&owner, L"itemselect", static_cast<WPARAM>(index), old);
    }
    return true;
}

void ItemSelection::Added(CContainerUI& items, int index) {
    if (current_ >= index) {
        ++current_;
    }
    auto* item = dynamic_cast<CListLabelElementUI*>(items.GetItemAt(index));
    if (item && item->InitiallySelected() && current_ < 0) {
        Select(items, index);
    }
}

void ItemSelection::Removed(int index) {
    if (current_ == index) {
        current_ = -1;
    } else if (current_ > index) {
        --current_;
    }
}

std::optional<int> NavigateIndex(WPARAM vk, int current, int count, int page) {
    int next = 0;
    switch (vk) {
        case VK_DOWN:
            next = current + 1;
            break;
        case VK_UP:
            next = current - 1;
            break;
        case VK_HOME:
            next = 0;
            break;
        case VK_END:
            next = count - 1;
            break;
        case VK_NEXT:
            next = current + page;
            break;
        case VK_PRIOR:
            next = current - page;
            break;
        default:
            return std::nullopt;
    }
    return count > 0 ? std::clamp(next, 0, count - 1) : -1;
}

bool SetItemLookAttribute(ListItemLook& look, const AttributeValue& attribute) {
    const std::wstring_view name = attribute.Name();
    if (name == L"itemheight") {
        attribute.Int([&](int v) { look.itemHeight = std::clamp(v, 1, 1000); });
    } else if (name == L"itemfont") {
        attribute.Int(look.font);
    } else if (name == L"itemtextcolor") {
        attribute.Color(look.textColor);
    } else if (name == L"itemhotbkcolor") {
        attribute.Color(look.hotBkColor);
    } else if (name == L"itemselectedbkcolor") {
        attribute.Color(look.selectedBkColor);
    } else if (name == L"itemselectedtextcolor") {
        attribute.Color(look.selectedTextColor);
    } else if (name == L"itemtextpadding") {
        attribute.Rect(look.textPadding);
    } else {
        return false;
    }
    return true;
}

std::wstring CListUI::GetClass() const {
    return L"ListUI";
}

CControlUI* CListUI::GetInterface(std::wstring_view name) {
    return name == L"List" ? this : CContainerUI::GetInterface(name);
}

void CListUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (!SetItemLookAttribute(itemLook_, AttributeValue(*this, name, value))) {
        CContainerUI::SetAttribute(name, value);
    }
}

bool CListUI::SelectItem(int index, bool takeFocus) {
    return selection_.SelectAndNotify(*this, index, takeFocus, [this](int i) { EnsureVisible(i); });
}

void CListUI::EnsureVisible(int index) {
    if (index < 0) {
        return;
    }
    int rowTop = index * itemLook_.itemHeight;
    int view = InnerRect().Height();
    int next = scroll_;
    if (rowTop < scroll_) {
        next = rowTop;
    } else if (rowTop + itemLook_.itemHeight > scroll_ + view) {
        next = rowTop + itemLook_.itemHeight - view;
    }
    if (next != scroll_) {
        scroll_ = std::max(next, 0);
        NeedUpdate();
    }
}

int CListUI::ContentHeight() const {
    return GetCount() * itemLook_.itemHeight;
}

void CListUI::ScrollTo(int offset) {
    if (offset != scroll_) {
        scroll_ = offset;
        NeedUpdate();
    }
}

CControlUI* CListUI::FindControlAt(POINT pt) {
    CControlUI* found = CContainerUI::FindControlAt(pt);
    if (found && IsEnabled() &&
        ScrollBarDrag::Hits(InnerRect(), ContentHeight(), InnerRect().Height(), pt)) {
        return this;
    }
    return found;
}

void CListUI::DoEvent(TEventUI& event) {
    // Mouse presses that reach the list itself are on its scroll bar or below its last item.
    if (auto offset =
            scrollBar_.Take(event, InnerRect(), ContentHeight(), scroll_, itemLook_.itemHeight)) {
        ScrollTo(*offset);
        return;
    }
    if (event.Type == UIEVENT_KEYDOWN && (event.wKeyState & (KF_ALTDOWN | KF_CTRLDOWN)) == 0) {
        int cur = selection_.Current();
        int page = std::max(InnerRect().Height() / std::max(itemLook_.itemHeight, 1) - 1, 1);
        if (auto next = NavigateIndex(event.wParam, cur, GetCount(), page)) {
            if (*next >= 0) {
                SelectItem(*next, true);
            }
            return;
        }
        if (event.wParam == VK_RETURN) {
            if (cur < 0) {
                event.handled = false;
            } else if ((event.wKeyState & KF_REPEAT) == 0) {
                Notify(L"itemactivate", static_cast<WPARAM>(cur));
            }
            return;
        }
    }
    CContainerUI::DoEvent(event);
}

void CListUI::DoPaint(cairo_t* dc, const RECT& paint) {
    CContainerUI::DoPaint(dc, paint);
    if (IsVisible() && !GetPos().Intersect(paint).IsEmpty()) {
        RECT inner = InnerRect();
        PaintScrollBar(dc, inner, ContentHeight(), inner.Height(), scroll_);
    }
}

void CListUI::ItemClicked(CControlUI* item, bool doubleClick) {
    int index = GetItemIndex(item);
    SelectItem(index, true);
    if (doubleClick && index >= 0) {
        Notify(L"itemactivate", static_cast<WPARAM>(index));
    }
}

void CListUI::LayoutChildren(const RECT& inner) {
    int y = inner.top - scroll_;
    for (auto& item : items_) {
        if (!item->IsVisible() || item->IsFloat()) {
            continue;
        }
        item->Place({inner.left, y, inner.right, y + itemLook_.itemHeight});
        y += itemLook_.itemHeight;
    }
}

}  // namespace DuiLib
