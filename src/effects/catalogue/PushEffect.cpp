#include "effects/catalogue/PushEffect.h"

#include <algorithm>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CPushEffect::Prepare(TransitionItem&) {
    frameCount = 11;
}

void CPushEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount)) {
        return;
    }
    const int k = static_cast<int>(item.frameIndex);
    const float w = float(item.width - 1);
    const float h = float(item.height - 1);
    const float dx = k * item.width / 10.0f;
    const float dy = k * item.height / 10.0f;
    Raster::RectF rect{0, 0, w, h};
    // The moving edge: show moves the near edge in from its side, hide the far edge.
    const bool show = item.Showing();
    switch (item.effectId) {
        case 39:
            (show ? rect.left : rect.right) = std::max(0.0f, w - dx);
            break;
        case 40:
            (show ? rect.right : rect.left) = std::min(w, dx);
            break;
        case 41:
            (show ? rect.bottom : rect.top) = std::min(h, dy);
            break;
        default:
            (show ? rect.top : rect.bottom) = std::max(0.0f, h - dy);
            break;
    }
    ClearBuffer(item);
    if (rect.Width() > 0 && rect.Height() > 0) {
        Raster::WarpQuad(item.Final(), Raster::QuadOf(rect), {0, 0, item.width, item.height},
                         item.Buffer(), 0, false);
    }
}
