#include "effects/catalogue/ZoomEffect.h"

#include <cmath>

#include "effects/catalogue/CatalogueSupport.h"
#include "effects/raster/WarpQuad.h"

using namespace Catalogue;

void CZoomEffect::Prepare(TransitionItem&) {
    frameCount = 10;
}

void CZoomEffect::ComputeFrame(TransitionItem& item) {
    if (EndOnLastFrame(item, frameCount))
        return;
    const int k = static_cast<int>(item.frameIndex);
    const float w = float(item.width - 1);
    const float h = float(item.height - 1);
    Raster::RectF rect{0, 0, w, h};
    if (item.Showing()) {
        // Deflated by four tenths per side, then inflated by four hundredths per frame.
        rect.Deflate(std::round(0.4f * w) - k * std::round(0.04f * w),
                     std::round(0.4f * h) - k * std::round(0.04f * h));
    } else {
        rect.Inflate(k * std::round(w / 10), k * std::round(h / 10));
    }
    ClearBuffer(item);
    Raster::WarpQuad(item.Final(), Raster::QuadOf(rect), {0, 0, item.width, item.height},
                     item.Buffer(), 0, false);
}
