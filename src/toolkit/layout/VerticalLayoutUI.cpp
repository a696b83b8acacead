#include "toolkit/layout/VerticalLayoutUI.h"

#include <algorithm>

#include "toolkit/core/AttributeValue.h"

namespace DuiLib {

namespace {

// A wheel notch moves three of these, as in a list of ordinary rows.
constexpr int kWheelLine = 20;

}  // namespace

std::wstring CVerticalLayoutUI::GetClass() const {
    return L"VerticalLayoutUI";
}

CControlUI* CVerticalLayoutUI::GetInterface(std::wstring_view name) {
    return name == L"VerticalLayout" ? this : CContainerUI::GetInterface(name);
}

void CVerticalLayoutUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"vscroll") {
        AttributeValue(*this, name, value).Bool(vscroll_);
        NeedUpdate();
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

int CVerticalLayoutUI::ContentHeight() const {
    long long height = 0;
    int count = 0;
    for (const auto& item : items_) {
        if (item->IsFloat() || !item->IsVisible()) {
            continue;
        }
        const RECT& pad = item->GetPadding();
        height += std::max(item->GetFixedHeight(), item->GetMinHeight()) + pad.top + pad.bottom;
        ++count;
    }
    height += static_cast<long long>(GetChildPadding()) * std::max(count - 1, 0);
    return static_cast<int>(std::min<long long>(height, 1 << 28));
}

bool CVerticalLayoutUI::Scrolls() const {
    return vscroll_ && ContentHeight() > InnerRect().Height();
}

void CVerticalLayoutUI::LayoutChildren(const RECT& inner) {
    if (!vscroll_) {
        LayoutLine(inner, true);
        return;
    }
    int content = ContentHeight();
    if (content <= inner.Height()) {
        scroll_ = 0;
        LayoutLine(inner, true);
        return;
    }
    scroll_ = std::clamp(scroll_, 0, content - inner.Height());
    RECT all{inner.left, inner.top - scroll_, std::max(inner.right - kScrollBarRoom, inner.left),
             inner.top - scroll_ + content};
    LayoutLine(all, true);
}

void CVerticalLayoutUI::ScrollTo(int offset) {
    if (offset != scroll_) {
        scroll_ = offset;
        NeedUpdate();
    }
}

void CVerticalLayoutUI::RevealChild(CControlUI* descendant) {
    if (!Scrolls() || !descendant) {
        return;
    }
    RECT inner = InnerRect();
    const RECT& rc = descendant->GetPos();
    if (rc.top < inner.top) {
        ScrollTo(std::max(scroll_ - (inner.top - rc.top), 0));
    } else if (rc.bottom > inner.bottom) {
        ScrollTo(std::min(scroll_ + std::min(rc.bottom - inner.bottom, rc.top - inner.top),
                          ContentHeight() - inner.Height()));
    }
}

CControlUI* CVerticalLayoutUI::FindControlAt(POINT pt) {
    if (Scrolls() && IsVisible() && GetPos().Contains(pt)) {
        RECT inner = InnerRect();
        if (!inner.Contains(pt) ||
            ScrollBarDrag::Hits(inner, ContentHeight(), inner.Height(), pt)) {
            return IsMouseEnabled() ? this : nullptr;
        }
    }
    return CContainerUI::FindControlAt(pt);
}

void CVerticalLayoutUI::DoEvent(TEventUI& event) {
    if (Scrolls()) {
        if (auto offset =
                scrollBar_.Take(event, InnerRect(), ContentHeight(), scroll_, kWheelLine)) {
            ScrollTo(*offset);
            return;
        }
    }
    CContainerUI::DoEvent(event);
}

void CVerticalLayoutUI::DoPaint(cairo_t* dc, const RECT& paint) {
    CContainerUI::DoPaint(dc, paint);
    if (Scrolls() && IsVisible() && !GetPos().Intersect(paint).IsEmpty()) {
        RECT inner = InnerRect();
        PaintScrollBar(dc, inner, ContentHeight(), inner.Height(), scroll_);
    }
}

}  // namespace DuiLib
