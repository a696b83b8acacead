#include "toolkit/core/ScrollBar.h"

#include <algorithm>

#include "toolkit/render/RenderEngine.h"

namespace DuiLib {

namespace {

constexpr int kMinThumb = 16;
// The pointer may miss the drawn bar by this much on its inner side.
constexpr int kHitSlack = 4;

int MaxOffset(int content, int view) {
    return std::max(content - view, 0);
}

}  // namespace

RECT ScrollThumb(const RECT& area, int content, int view, int offset) {
    if (content <= view || view <= 0 || area.Height() <= 2 * kBarMargin) {
        return {};
    }
    int track = area.Height() - 2 * kBarMargin;
    int thumb = std::clamp(track * view / content, std::min(kMinThumb, track), track);
    int range = content - view;
    int top = area.top + kBarMargin + (track - thumb) * std::clamp(offset, 0, range) / range;
    int right = area.right - kBarMargin;
    return {right - kBarWidth, top, right, top + thumb};
}

void PaintScrollBar(cairo_t* dc, const RECT& area, int content, int view, int offset) {
    RECT thumb = ScrollThumb(area, content, view, offset);
    if (thumb.IsEmpty()) {
        return;
    }
    RECT track{thumb.left, area.top + kBarMargin, thumb.right, area.bottom - kBarMargin};
    CRenderEngine::DrawColor(dc, track, 0x18000000, {kBarWidth, kBarWidth});
    CRenderEngine::DrawColor(dc, thumb, 0x80505A64, {kBarWidth, kBarWidth});
}

int WheelScroll(int offset, WPARAM wheel, int row, int content, int view) {
    int notches = GET_Y_LPARAM(static_cast<LPARAM>(wheel)) / 120;
    return std::clamp(offset - notches * 3 * row, 0, MaxOffset(content, view));
}

bool ScrollBarDrag::Hits(const RECT& area, int content, int view, POINT pt) {
    RECT thumb = ScrollThumb(area, content, view, 0);
    if (thumb.IsEmpty()) {
        return false;
    }
    RECT column{thumb.left - kHitSlack, area.top, area.right, area.bottom};
    return column.Contains(pt);
}

int ScrollBarDrag::Press(const RECT& area, int content, int view, int offset, POINT pt) {
    RECT thumb = ScrollThumb(area, content, view, offset);
    if (thumb.IsEmpty()) {
        return offset;
    }
    if (pt.y < thumb.top) {
        return std::max(offset - view, 0);
    }
    if (pt.y >= thumb.bottom) {
        return std::min(offset + view, MaxOffset(content, view));
    }
    grabbed_ = true;
    grabY_ = pt.y - thumb.top;
    return offset;
}

std::optional<int> ScrollBarDrag::Move(const RECT& area, int content, int view, POINT pt) const {
    RECT thumb = ScrollThumb(area, content, view, 0);
    if (!grabbed_ || thumb.IsEmpty()) {
        return std::nullopt;
    }
    int travel = area.Height() - 2 * kBarMargin - thumb.Height();
    int range = MaxOffset(content, view);
    if (travel <= 0) {
        return 0;
    }
    int top = pt.y - grabY_ - (area.top + kBarMargin);
    // Rounded, so the thumb lands where it is drawn for that offset.
    long long offset = (static_cast<long long>(top) * range + travel / 2) / travel;
    return static_cast<int>(std::clamp<long long>(offset, 0, range));
}

std::optional<int> ScrollBarDrag::Take(const TEventUI& event, const RECT& area, int content,
                                       int offset, int line) {
    int view = area.Height();
    switch (event.Type) {
        case UIEVENT_SCROLLWHEEL:
            return WheelScroll(offset, event.wParam, line, content, view);
        case UIEVENT_BUTTONDOWN:
        case UIEVENT_DBLCLICK:
            if (!Hits(area, content, view, event.ptMouse)) {
                return std::nullopt;
            }
            return Press(area, content, view, offset, event.ptMouse);
        case UIEVENT_MOUSEMOVE:
            return Move(area, content, view, event.ptMouse);
        case UIEVENT_BUTTONUP:
            Release();
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

}  // namespace DuiLib
