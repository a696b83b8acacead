#include "toolkit/controls/ComboUI.h"

#include <cairo.h>

#include <algorithm>

#include "toolkit/core/PaintManagerUI.h"
#include "toolkit/core/ScrollBar.h"
#include "toolkit/render/RenderEngine.h"
#include "toolkit/render/TextLayout.h"

namespace DuiLib {

// The open drop-down: shows the combo's own items in rows and scrolls them. It owns nothing;
// the items stay children of the combo.
class CComboUI::DropList : public CControlUI {
public:
    explicit DropList(CComboUI& combo) : combo_(combo) {}

    void Place(const RECT& rc) override {
        CControlUI::Place(rc);
        int row = combo_.itemLook_.itemHeight;
        int y = rc.top + 1 - scroll_;
        for (int i = 0; i < combo_.GetCount(); ++i) {
            CControlUI* item = combo_.GetItemAt(i);
            if (item->IsVisible()) {
                item->Place({rc.left + 1, y, rc.right - 1, y + row});
                y += row;
            }
        }
    }

    void ScrollTo(int index) {
        int row = combo_.itemLook_.itemHeight;
        int view = GetPos().Height() - 2;
        scroll_ = std::clamp(index * row - (view - row) / 2, 0, MaxScroll());
    }

    CControlUI* FindControlAt(POINT pt) override {
        if (!GetPos().Contains(pt)) {
            return nullptr;
        }
        if (ScrollBarDrag::Hits(Inner(), ContentHeight(), Inner().Height(), pt)) {
            return this;
        }
        for (int i = 0; i < combo_.GetCount(); ++i) {
            CControlUI* item = combo_.GetItemAt(i);
            if (item->IsVisible() && item->GetPos().Contains(pt)) {
                return item;
            }
        }
        return this;
    }

    void DoPaint(cairo_t* dc, const RECT& paint) override {
        const RECT& pos = GetPos();
        if (pos.Intersect(paint).IsEmpty()) {
            return;
        }
        CRenderEngine::DrawColor(dc, pos, combo_.dropBkColor_);
        RECT inner = Inner();
        for (int i = 0; i < combo_.GetCount(); ++i) {
            CControlUI* item = combo_.GetItemAt(i);
            if (item->IsVisible()) {
                item->DoPaint(dc, inner.Intersect(paint));
            }
        }
        PaintScrollBar(dc, inner, ContentHeight(), inner.Height(), scroll_);
        CRenderEngine::DrawBorder(dc, pos, 1, combo_.dropBorderColor_);
    }

    // The wheel (over the list or its items), and the mouse on the scroll bar.
    void DoEvent(TEventUI& event) override {
        if (auto offset = scrollBar_.Take(event, Inner(), ContentHeight(), scroll_,
                                          combo_.itemLook_.itemHeight)) {
            ScrollBy(*offset);
        }
    }

private:
    RECT Inner() const {
        const RECT& pos = GetPos();
        return {pos.left + 1, pos.top + 1, pos.right - 1, pos.bottom - 1};
    }

    void ScrollBy(int offset) {
        if (offset != scroll_) {
            scroll_ = offset;
            Place(GetPos());
            Invalidate();
        }
    }

    int ContentHeight() const {
        int content = 0;
        for (int i = 0; i < combo_.GetCount(); ++i) {
            content += combo_.GetItemAt(i)->IsVisible() ? combo_.itemLook_.itemHeight : 0;
        }
        return content;
    }

    int MaxScroll() const { return std::max(ContentHeight() - (GetPos().Height() - 2), 0); }

    CComboUI& combo_;
    int scroll_ = 0;
    ScrollBarDrag scrollBar_;
};

CComboUI::CComboUI() : dropList_(std::make_unique<DropList>(*this)) {
    textStyle_.padding = {6, 0, 22, 0};
}

CComboUI::~CComboUI() {
    CloseDropDown();
}

std::wstring CComboUI::GetClass() const {
    return L"ComboUI";
}

CControlUI* CComboUI::GetInterface(std::wstring_view name) {
    return name == L"Combo" ? this : CContainerUI::GetInterface(name);
}

void CComboUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
    const AttributeValue attribute(*this, name, value);
    if (name == L"dropheight") {
        attribute.Int([&](int v) { dropHeight_ = std::clamp(v, 10, 4000); });
    } else if (name == L"dropbkcolor") {
        attribute.Color(dropBkColor_);
    } else if (name == L"dropbordercolor") {
        attribute.Color(dropBorderColor_);
    } else if (name == L"arrowcolor") {
        attribute.Color(arrowColor_);
    } else if (!SetItemLookAttribute(itemLook_, attribute)) {
        CContainerUI::SetAttribute(name, value);
    }
}

std::wstring CComboUI::GetText() const {
    if (CControlUI* item = GetItemAt(selection_.Current())) {
        return item->GetText();
    }
    return CControlUI::GetText();
}

bool CComboUI::SelectItem(int index, bool takeFocus) {
    return selection_.SelectAndNotify(*this, index, takeFocus, [this](int i) {
        if (dropped_) {
            dropList_->ScrollTo(i);
            dropList_->Place(dropList_->GetPos());
        }
    });
}

void CComboUI::OpenDropDown() {
    CPaintManagerUI* manager = GetManager();
    if (dropped_ || !manager || !IsEnabled()) {
        return;
    }
    int rows = 0;
    for (auto& item : items_) {
        rows += item->IsVisible() ? 1 : 0;
    }
    const RECT& pos = GetPos();
    int height = std::min(dropHeight_, rows * itemLook_.itemHeight + 2);
    int clientBottom =
        manager->GetRoot() ? manager->GetRoot()->GetPos().bottom : pos.bottom + height;
    RECT drop{pos.left, pos.bottom, pos.right, pos.bottom + height};
    // Opens upwards when there is no room below and more above.
    if (drop.bottom > clientBottom && pos.top - height >= 0) {
        drop = {pos.left, pos.top - height, pos.right, pos.top};
    }
    dropList_->SetManager(manager, this);
    dropList_->Place(drop);
    dropList_->ScrollTo(std::max(selection_.Current(), 0));
    dropList_->Place(drop);
    dropped_ = true;
    manager->SetPopup(this, dropList_.get());
    Notify(L"dropdown");
}

void CComboUI::CloseDropDown() {
    if (!dropped_) {
        return;
    }
    dropped_ = false;
    if (CPaintManagerUI* manager = GetManager();
        manager && manager->GetPopup() == dropList_.get()) {
        manager->SetPopup(nullptr, nullptr);
    }
    Invalidate();
}

void CComboUI::OnPopupDismissed() {
    dropped_ = false;
    Invalidate();
}

void CComboUI::ItemClicked(CControlUI* item, bool) {
    SelectItem(GetItemIndex(item), true);
    CloseDropDown();
}

void CComboUI::ItemRemoved(int index) {
    selection_.Removed(index);
    if (dropped_) {
        CloseDropDown();
    }
}

void CComboUI::DoEvent(TEventUI& event) {
    if (!IsEnabled()) {
        CContainerUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            CContainerUI::DoEvent(event);
            dropped_ ? CloseDropDown() : OpenDropDown();
            return;
        case UIEVENT_KEYDOWN:
            if (KeyDown(event.wParam, event.wKeyState)) {
                return;
            }
            break;
        case UIEVENT_KILLFOCUS:
            CloseDropDown();
            break;
        case UIEVENT_SCROLLWHEEL:
            // The open list's items are the combo's children: their wheel arrives here.
            if (dropped_) {
                dropList_->DoEvent(event);
                return;
            }
            break;
        default:
            break;
    }
    CContainerUI::DoEvent(event);
}

// Up/Down, Home/End and Page Up/Down move the selection (open or closed); Alt+Down, F4 and
// Space open and close the list; Enter and Escape close an open one. Escape on a closed combo
// is the window's.
bool CComboUI::KeyDown(WPARAM vk, LPARAM keys) {
    if ((keys & KF_CTRLDOWN) != 0) {
        return false;
    }
    bool alt = (keys & KF_ALTDOWN) != 0;
    if ((vk == VK_DOWN && alt) || vk == VK_F4 || (vk == VK_SPACE && !alt)) {
        if ((keys & KF_REPEAT) == 0) {
            dropped_ ? CloseDropDown() : OpenDropDown();
        }
        return true;
    }
    if (alt) {
        return false;
    }
    if ((vk == VK_RETURN || vk == VK_ESCAPE) && dropped_) {
        CloseDropDown();
        return true;
    }
    int page = std::max(dropHeight_ / std::max(itemLook_.itemHeight, 1) - 1, 1);
    auto next = NavigateIndex(vk, selection_.Current(), GetCount(), page);
    if (!next) {
        return false;
    }
    if (*next >= 0) {
        SelectItem(*next, true);
    }
    return true;
}

void CComboUI::PaintContent(cairo_t* dc) {
    PaintText(dc, GetText());
    if (arrowColor_ == 0 || !Look(LookState::Normal).image.IsEmpty()) {
        return;
    }
    const RECT& pos = GetPos();
    double cx = pos.right - 12;
    double cy = pos.top + pos.Height() / 2.0;
    cairo_save(dc);
    SetSourceColor(dc, arrowColor_);
    cairo_move_to(dc, cx - 4, cy - 2);
    cairo_line_to(dc, cx + 4, cy - 2);
    cairo_line_to(dc, cx, cy + 3);
    cairo_close_path(dc);
    cairo_fill(dc);
    cairo_restore(dc);
}

}  // namespace DuiLib
