#include "toolkit/controls/ScrollBar.h"

#include <algorithm>

#include "toolkit/render/RenderEngine.h"

namespace DuiLib {

namespace {

constexpr int kBarWidth = 6;
constexpr int kBarMargin = 2;
constexpr int kMinThumb = 16;

}  // namespace

RECT ScrollThumb(const RECT& area, int content, int view, int offset) {
    if (content <= view || view <= 0 || area.Height() <= 2 * kBarMargin) {
        return {};
    }
    int track = area.Height() - 2 * kBarMargin;
    int thumb = std::clamp(track * view / content, std::min(kMinThumb, track), track);
    int range = content - view;
    int top = area.top + kBarMargin +
              (range > 0 ? (track - thumb) * std::clamp(offset, 0, range) / range : 0);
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

}  // namespace DuiLib
