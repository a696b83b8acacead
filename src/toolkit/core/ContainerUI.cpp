#include "toolkit/core/ContainerUI.h"

#include <cairo.h>

#include <algorithm>

#include "toolkit/core/AttributeValue.h"
#include "toolkit/core/PaintManagerUI.h"

namespace DuiLib {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    // Children go first, while this container is still whole for their ReapObjects.
    items_.clear();
}

std::wstring CContainerUI::GetClass() const {
    return L"ContainerUI";
}

CControlUI* CContainerUI::GetInterface(std::wstring_view name) {
    return name == L"Container" ? this : CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    if (index < 0 || index >= GetCount()) {
        return nullptr;
    }
    return items_[static_cast<std::size_t>(index)].get();
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == control) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool CContainerUI::Add(CControlUI* control) {
    return AddAt(std::unique_ptr<CControlUI>(control), -1);
}

bool CContainerUI::Add(std::unique_ptr<CControlUI> control) {
    return AddAt(std::move(control), -1);
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    return AddAt(std::unique_ptr<CControlUI>(control), index);
}

bool CContainerUI::AddAt(std::unique_ptr<CControlUI> control, int index) {
    if (!control) {
        return false;
    }
    if (index < 0 || index > GetCount()) {
        index = GetCount();
    }
    control->SetManager(GetManager(), this);
    control->SetInternVisible(IsVisible());
    items_.insert(items_.begin() + index, std::move(control));
    ItemAdded(index);
    NeedUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* control) {
    return RemoveAt(GetItemIndex(control));
}

bool CContainerUI::RemoveAt(int index) {
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    // Out of the list before it is deleted, so nothing finds it half gone.
    std::unique_ptr<CControlUI> removed = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    ItemRemoved(index);
    removed.reset();
    NeedUpdate();
    return true;
}

void CContainerUI::RemoveAll() {
    while (!items_.empty()) {
        RemoveAt(GetCount() - 1);
    }
}

void CContainerUI::SetInset(RECT inset) {
    inset_ = inset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    childPadding_ = std::max(padding, 0);
    NeedUpdate();
}

void CContainerUI::SetAttribute(std::wstring_view name, std::wstring_view value) {
    if (name == L"inset") {
        AttributeValue(*this, name, value).Rect(inset_);
    } else if (name == L"childpadding") {
        AttributeValue(*this, name, value).Int([&](int v) { childPadding_ = std::max(v, 0); });
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
    CControlUI::SetManager(manager, parent);
    for (auto& item : items_) {
        item->SetManager(manager, this);
    }
}

void CContainerUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    for (auto& item : items_) {
        item->SetInternVisible(IsVisible());
    }
}

void CContainerUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    // Children keep their own flag; the paint manager does not deliver input inside a
    // disabled container.
    for (auto& item : items_) {
        item->Invalidate();
    }
}

RECT CContainerUI::InnerRect() const {
    const RECT& pos = GetPos();
    RECT inner{pos.left + inset_.left, pos.top + inset_.top, pos.right - inset_.right,
               pos.bottom - inset_.bottom};
    inner.right = std::max(inner.right, inner.left);
    inner.bottom = std::max(inner.bottom, inner.top);
    return inner;
}

void CContainerUI::Place(const RECT& rc) {
    CControlUI::Place(rc);
    if (!ShowsChildren()) {
        return;
    }
    LayoutChildren(InnerRect());
    for (auto& item : items_) {
        if (item->IsFloat() && item->IsVisible()) {
            PlaceFloat(item.get());
        }
    }
}

void CContainerUI::LayoutChildren(const RECT& inner) {
    for (auto& item : items_) {
        if (item->IsFloat() || !item->IsVisible()) {
            continue;
        }
        const RECT& pad = item->GetPadding();
        RECT rc{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right,
                inner.bottom - pad.bottom};
        if (item->GetFixedWidth() > 0) {
            rc.right = rc.left + item->GetFixedWidth();
        }
        if (item->GetFixedHeight() > 0) {
            rc.bottom = rc.top + item->GetFixedHeight();
        }
        rc.right = std::max(rc.right, rc.left);
        rc.bottom = std::max(rc.bottom, rc.top);
        item->Place(rc);
    }
}

void CContainerUI::LayoutLine(const RECT& inner, bool vertical) {
    // Along the axis: fixed sizes and padding first, the rest shared by the others in order,
    // each within its own limits. Across it: the fixed size, else the whole inner extent.
    auto along = [vertical](const CControlUI* c) {
        return vertical ? c->GetFixedHeight() : c->GetFixedWidth();
    };
    std::vector<CControlUI*> flow;
    for (auto& item : items_) {
        if (!item->IsFloat() && item->IsVisible()) {
            flow.push_back(item.get());
        }
    }
    if (flow.empty()) {
        return;
    }
    // 64-bit sums: a hostile layout may give many children huge fixed sizes.
    long long total = vertical ? inner.Height() : inner.Width();
    long long used =
        static_cast<long long>(childPadding_) * static_cast<long long>(flow.size() - 1);
    int shared = 0;
    for (CControlUI* c : flow) {
        const RECT& pad = c->GetPadding();
        used += vertical ? pad.top + pad.bottom : pad.left + pad.right;
        if (along(c) > 0) {
            used += along(c);
        } else {
            ++shared;
        }
    }
    // Shared sizes: a child whose limit cuts its equal share keeps its limit, and the room it
    // leaves (or takes) is shared again among the others, until every share fits its limits.
    std::vector<int> sizes(flow.size(), -1);
    int remaining = static_cast<int>(std::max(total - used, 0LL));
    bool settled = false;
    while (!settled && shared > 0) {
        settled = true;
        int share = remaining / shared;
        for (std::size_t i = 0; i < flow.size(); ++i) {
            if (along(flow[i]) > 0 || sizes[i] >= 0) {
                continue;
            }
            int lo = vertical ? flow[i]->GetMinHeight() : flow[i]->GetMinWidth();
            int hi = std::max(lo, vertical ? flow[i]->GetMaxHeight() : flow[i]->GetMaxWidth());
            if (share < lo || share > hi) {
                sizes[i] = std::clamp(share, lo, hi);
                remaining = std::max(remaining - sizes[i], 0);
                --shared;
                settled = false;
                break;
            }
        }
    }
    long long cursor = vertical ? inner.top : inner.left;
    auto at = [](long long v) {
        return static_cast<int>(std::clamp<long long>(v, -(1 << 28), 1 << 28));
    };
    for (std::size_t i = 0; i < flow.size(); ++i) {
        CControlUI* c = flow[i];
        const RECT& pad = c->GetPadding();
        int size = along(c);
        if (size <= 0) {
            size = sizes[i];
            if (size < 0) {
                // The last shared child takes the rounding remainder.
                size = shared > 1 ? remaining / shared : remaining;
                remaining -= size;
                --shared;
            }
        }
        RECT rc;
        if (vertical) {
            cursor += pad.top;
            rc = {inner.left + pad.left, at(cursor), inner.right - pad.right, at(cursor + size)};
            if (c->GetFixedWidth() > 0) {
                rc.right = rc.left + c->GetFixedWidth();
            }
            cursor += size + pad.bottom + childPadding_;
        } else {
            cursor += pad.left;
            rc = {at(cursor), inner.top + pad.top, at(cursor + size), inner.bottom - pad.bottom};
            if (c->GetFixedHeight() > 0) {
                rc.bottom = rc.top + c->GetFixedHeight();
            }
            cursor += size + pad.right + childPadding_;
        }
        rc.right = std::max(rc.right, rc.left);
        rc.bottom = std::max(rc.bottom, rc.top);
        c->Place(rc);
    }
}

void CContainerUI::PlaceFloat(CControlUI* child) {
    const RECT& origin = GetPos();
    const RECT& fp = child->GetFloatPos();
    int w = fp.Width() > 0 ? fp.Width() : child->GetFixedWidth();
    int h = fp.Height() > 0 ? fp.Height() : child->GetFixedHeight();
    RECT rc{origin.left + fp.left, origin.top + fp.top, 0, 0};
    rc.right = rc.left + std::max(w, 0);
    rc.bottom = rc.top + std::max(h, 0);
    child->Place(rc);
}

CControlUI* CContainerUI::FindControlAt(POINT pt) {
    if (!IsVisible() || !GetPos().Contains(pt)) {
        return nullptr;
    }
    if (ShowsChildren() && IsEnabled()) {
        for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
            if (CControlUI* found = (*it)->FindControlAt(pt)) {
                return found;
            }
        }
    }
    return IsMouseEnabled() ? this : nullptr;
}

CControlUI* CContainerUI::FindControlByName(std::wstring_view name) {
    if (CControlUI* self = CControlUI::FindControlByName(name)) {
        return self;
    }
    for (auto& item : items_) {
        if (CControlUI* found = item->FindControlByName(name)) {
            return found;
        }
    }
    return nullptr;
}

void CContainerUI::DoPaint(cairo_t* dc, const RECT& paint) {
    RECT clip = GetPos().Intersect(paint);
    if (clip.IsEmpty()) {
        return;
    }
    CControlUI::DoPaint(dc, paint);
    if (!ShowsChildren()) {
        return;
    }
    // Children in the flow stay inside the inset; float children only inside the container.
    RECT inner = InnerRect().Intersect(clip);
    for (auto& item : items_) {
        if (!item->IsVisible()) {
            continue;
        }
        item->DoPaint(dc, item->IsFloat() ? clip : inner);
    }
}

}  // namespace DuiLib
